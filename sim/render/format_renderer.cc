/*
 * Turns the commands of one ZPL format into dots on a label canvas. A ^ command is offered to the
 * field, graphic and setting handlers, and the one that knows its name takes it. Field commands
 * collect into field_, which is drawn and cleared at ^FS, by a following ^FO or ^FT, or by
 * finish(); graphics are drawn as they come, at the position field_ then holds; settings change
 * state_, which later drawing reads. One drawing budget and one failure serve the whole label, and
 * after a failure further commands are ignored. finish() must come last, since it turns the whole
 * canvas.
 */
#include "render/format_renderer.h"

#include <algorithm>
#include <cstdint>

#include "render/field_text.h"
#include "render/font_set.h"
#include "render/graphic_data.h"
#include "render/placement.h"
#include "render/shapes.h"
#include "render/zpl_params.h"

namespace sim::render {
namespace {

// The largest position or size a command takes, as a printer limits them.
constexpr int kMaxDots = 32000;

// The parameters after the first `count` commas (a graphic's data, which may hold commas).
std::string_view after_commas(std::string_view params, int count) {
  // Counts commas itself instead of using the split list, so that commas inside the data stay in
  // it: with count 3, "R:A.GRF,8,1,FF,00" gives "FF,00". With fewer commas the result is empty.
  size_t pos = 0;
  for (int i = 0; i < count; ++i) {
    pos = params.find(',', pos);
    if (pos == std::string_view::npos) return {};
    ++pos;
  }
  return params.substr(pos);
}

std::string command_name(const ZplCommand& c) {
  return std::string(1, c.prefix) + c.name;
}

}  // namespace

// The lists are separate because a name may count under one prefix only: MD is a setting after ^
// but not after ~, while CC is in both. A prefix other than ^ is looked up in the second list.
bool is_printer_setting(char prefix, std::string_view name) {
  static constexpr std::string_view kFormat[] = {
      "MM", "MN", "MT", "MD", "MF", "MU", "PR", "JM", "JU", "JZ", "SZ", "PA", "XB",
      "PP", "PF", "MC", "JJ", "KL", "SS", "ST", "CM", "JB", "FX", "CC", "CT", "CD"};
  static constexpr std::string_view kControl[] = {
      "SD", "TA", "JS", "JA", "JC", "JD", "JE", "JL", "JR", "HS", "HI", "HM", "HD", "WC",
      "PS", "PP", "RO", "JB", "JN", "JO", "JP", "JQ", "JX", "HU", "CC", "CT", "CD"};
  if (prefix == '^') {
    return std::find(std::begin(kFormat), std::end(kFormat), name) != std::end(kFormat);
  }
  return std::find(std::begin(kControl), std::end(kControl), name) != std::end(kControl);
}

// XA and XZ count here although FormatRenderer::command has no case for them; passing them there
// only adds an unknown-command remark.
bool is_format_command(std::string_view name) {
  static constexpr std::string_view kNames[] = {
      "FO", "FT", "FD", "FV", "FS", "FR", "FH", "FB", "A",  "GB", "GC",
      "GD", "GE", "GF", "XG", "IM", "DG", "ID", "LH", "LT", "LS", "LR",
      "FW", "CF", "BY", "CI", "PO", "PM", "PQ", "PW", "LL", "XA", "XZ"};
  return is_barcode_command(name) ||
         std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

std::string download_graphic(std::string_view params, StoredGraphics& stored) {
  const std::vector<std::string_view> f = split_params(params);
  // The upper bound is one past the limit, so that a size which reaches it still fails
  // decode_graphic's test. A size left out reads as 0 and is refused too.
  const long long total = param_number(f, 1, 0, 0, kMaxGraphicBytes + 1);
  const long long row = param_number(f, 2, 0, 0, kMaxGraphicBytes + 1);
  GraphicResult graphic = decode_graphic(after_commas(params, 3), false, total, row);
  // Nothing is stored under the name unless the whole graphic decoded.
  if (!graphic.error.empty()) return graphic.error;
  std::string error;
  if (!stored.store(f[0], std::move(graphic.picture), error)) return error;
  return "";
}

FormatRenderer::FormatRenderer(Canvas& label, int dpi, StoredGraphics& stored,
                               std::vector<Remark>& remarks)
    : label_(label), stored_(stored), remarks_(remarks) {
  // The resolution reaches the barcodes through the ^BY defaults; ^BY itself sets only width,
  // ratio and height, so this value holds for the whole format.
  state_.barcode.dpi = dpi;
}

// Keeps the first failure and drops later ones, so that the label reports the cause and not what
// followed from it. It only records: the caller has to return by itself.
void FormatRenderer::fail(size_t offset, const std::string& text) {
  if (!failure_.empty()) return;
  failure_ = text;
  remark(offset, text);
}

void FormatRenderer::remark(size_t offset, const std::string& text) {
  remarks_.push_back(Remark{offset, text});
}

// Worked out at drawing time, so an ^LH or ^LS that comes after ^FO but before the field is drawn
// still counts. Home 50, field 100 and shift 20 give 130.
int FormatRenderer::label_x() const {
  return state_.home_x + field_.x - state_.shift;
}
int FormatRenderer::label_y() const {
  return state_.home_y + field_.y + state_.top;
}

// The two reversals cancel: ^FR under ^LRY draws normally, while either one alone reverses.
Ink FormatRenderer::field_ink(bool black) const {
  return ink_for(black, field_.reverse != state_.label_reverse);
}

void FormatRenderer::command(const ZplCommand& c) {
  if (!failure_.empty()) return;
  const std::vector<std::string_view> f = split_params(c.params);
  // The handlers below are tried for ^ only, so the ~ form of the download is dealt with here.
  if (c.prefix == '~' && c.name == "DG") {
    if (std::string error = download_graphic(c.params, stored_); !error.empty()) {
      fail(c.offset, "~DG: " + error);
    }
    return;
  }
  if (is_printer_setting(c.prefix, c.name)) return;
  // Each handler returns false, having changed nothing, for a name that is not its own, so at most
  // one of them acts on a command.
  if (c.prefix == '^' && (field_command(c, f) || graphic_command(c, f) || setting_command(c, f))) {
    // The shape functions take the budget but their calls report nothing back, so a spent budget
    // is looked for here. If the handler has already failed, fail() keeps the earlier text.
    if (budget_.exhausted()) {
      fail(c.offset, command_name(c) + ": the label takes more than " +
                         std::to_string(kDotsPerLabel) + " dots of drawing");
    }
    return;
  }
  remark(c.offset, command_name(c) + ": unknown command");
}

// ^FO ^FT ^FD ^FV ^FS ^FR ^FH ^FB ^A and the barcodes: the parts of a field.
bool FormatRenderer::field_command(const ZplCommand& c, const std::vector<std::string_view>& f) {
  const std::string& n = c.name;
  if (n == "FO" || n == "FT") {
    // A field left without its ^FS is drawn before its position is overwritten. With neither data
    // nor barcode the state is kept, so an ^FR or ^A given ahead of ^FO still applies.
    if (field_.data || field_.barcode) draw_field();
    field_.x = param_int(f, 0, 0, 0, kMaxDots);
    field_.y = param_int(f, 1, 0, 0, kMaxDots);
    field_.typeset = n == "FT";
  } else if (n == "FD" || n == "FV") {
    if (c.params.size() > kMaxFieldBytes) {
      fail(c.offset, command_name(c) + ": " + std::to_string(c.params.size()) +
                         " bytes of field data, more than " + std::to_string(kMaxFieldBytes));
      return true;
    }
    // Only a view is kept, so the text behind it must live until the field is drawn. A second ^FD
    // in the same field replaces the first.
    field_.data = c.params;
    field_.data_offset = c.offset;
  } else if (n == "FS") {
    draw_field();
  } else if (n == "FR") {
    field_.reverse = true;
  } else if (n == "FH") {
    const std::string p = without_line_ends(c.params);
    // A bare ^FH selects the underscore as indicator.
    field_.hex_indicator = p.empty() ? '_' : p[0];
  } else if (n == "FB") {
    field_.block.active = true;
    field_.block.width = param_int(f, 0, 0, 0, kMaxDots);
    field_.block.lines = param_int(f, 1, 1, 1, 9999);
    field_.block.spacing = param_int(f, 2, 0, -9999, 9999);
    const char j = param_letter(f, 3, 'L');
    // A letter other than these four falls back to left.
    field_.block.justify = std::string_view("LCRJ").find(j) == std::string_view::npos ? 'L' : j;
    field_.block.indent = param_int(f, 4, 0, 0, 9999);
  } else if (n == "A") {
    font_command(c);
  } else if (is_barcode_command(n)) {
    field_.barcode = barcode_spec(n, f, state_.barcode);
  } else {
    return false;
  }
  return true;
}

// ^Afo,h,w: the font's name comes right after the A, its rotation right after the name.
void FormatRenderer::font_command(const ZplCommand& c) {
  const std::string p = without_line_ends(c.params);
  FontRequest font;
  font.font = p.empty() ? '0' : static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
  // With the name cut off, the rest splits into rotation, height and width: ^A0N,30,20 gives font
  // 0 and the list N, 30, 20.
  const std::vector<std::string_view> f =
      split_params(p.size() > 1 ? std::string_view(p).substr(1) : std::string_view());
  font.height = param_int(f, 1, 0, 0, kMaxDots);
  font.width = param_int(f, 2, 0, 0, kMaxDots);
  // Without a height the ^CF size applies, but only when ^CF names the same font, and a width
  // given here survives. After ^CF0,40,30, ^A0N gives 40 by 30 and ^A0N,,25 gives 40 by 25.
  if (font.height == 0 && state_.font.font == font.font) {
    font.height = state_.font.height;
    font.width = font.width == 0 ? state_.font.width : font.width;
  }
  // Has to follow the size lookup, which compares the font as it was asked for.
  if (font.font != '0' && (font.font < 'A' || font.font > 'H')) {
    remark(c.offset, "^A" + std::string(1, p.empty() ? '?' : p[0]) +
                         ": a downloaded font, drawn with the scalable font");
    font.font = '0';
  }
  if (font.height > kMaxFontDots || font.width > kMaxFontDots) {
    remark(c.offset,
           "^A: a font larger than " + std::to_string(kMaxFontDots) + " dots, drawn at that size");
  }
  field_.font = font;
  const char r = param_letter(f, 0, ' ');
  // Without a letter the rotation is left alone; if it was never set, draw_text_field uses ^FW's.
  if (r != ' ') field_.font_rotation = rotation_from(r, state_.rotation);
}

// ^GB ^GC ^GD ^GE ^GF ^XG ^IM ^DG ^ID: drawn at the field's position as they come.
bool FormatRenderer::graphic_command(const ZplCommand& c, const std::vector<std::string_view>& f) {
  const std::string& n = c.name;
  if (n == "GB" || n == "GE" || n == "GD" || n == "GC") {
    const bool circle = n == "GC";
    // The thickness is read first because a box's width and height default to it: ^GB100,,5 is a
    // bar 100 wide and 5 high. ^GC has one diameter instead of two sizes, so its other parameters
    // sit one place earlier.
    const int t = param_int(f, circle ? 1 : 2, 1, 1, kMaxDots);
    const int w = circle ? param_int(f, 0, 3, 3, 4095) : param_int(f, 0, t, 1, kMaxDots);
    const int h = circle ? w : param_int(f, 1, t, 1, kMaxDots);
    const bool black = param_letter(f, circle ? 2 : 3, 'B') != 'W';
    // ^FT puts a graphic's bottom left corner at the position.
    const int drawn_h = n == "GB" || n == "GD" ? std::max(h, t) : h;
    const int x = label_x();
    // A box or diagonal counts as at least as high as its line is thick: with ^FT at y 50,
    // ^GB100,2,6 starts at 50 - 6 = 44.
    const int y = field_.typeset ? label_y() - drawn_h : label_y();
    // The field state is read as it stands now, so ^FR must come before the graphic. Drawing the
    // graphic does not close the field.
    const Ink ink = field_ink(black);
    if (n == "GB") {
      draw_box(label_, x, y, w, h, t, param_int(f, 4, 0, 0, 8), ink, budget_);
    } else if (n == "GD") {
      const char o = param_letter(f, 4, 'R');
      // Only L and a backslash clear this flag; other letters, the default R included, set it.
      draw_diagonal(label_, x, y, w, h, t, o != 'L' && o != '\\', ink, budget_);
    } else {
      draw_ellipse(label_, x, y, w, h, t, ink, budget_);
    }
  } else if (n == "GF") {
    graphic_field(c);
  } else if (n == "XG" || n == "IM") {
    recall_graphic(c, f, n == "XG");
  } else if (n == "DG") {
    if (std::string error = download_graphic(c.params, stored_); !error.empty()) {
      fail(c.offset, "^DG: " + error);
    }
  } else if (n == "ID") {
    stored_.erase(f[0]);
  } else {
    return false;
  }
  return true;
}

// ^GFa,b,c,d,data: the data's form (A hex, B binary, C compressed binary), its size as sent, the
// picture's size in bytes and its bytes per row.
void FormatRenderer::graphic_field(const ZplCommand& c) {
  const std::vector<std::string_view> f = split_params(c.params.substr(0, c.params.size()));
  const char form = param_letter(f, 0, 'A');
  // A remark and not a failure, so the rest of the label is still drawn.
  if (form == 'C') {
    remark(c.offset, "^GF: compressed binary data (C) is not drawn");
    return;
  }
  const long long total = param_number(f, 2, 0, 0, kMaxGraphicBytes + 1);
  const long long row = param_number(f, 3, 0, 0, kMaxGraphicBytes + 1);
  std::string_view data = after_commas(c.params, 4);
  if (form == 'B') {
    const long long sent = param_number(f, 1, 0, 0, kMaxGraphicBytes + 1);
    // Compared with the smaller of the two sizes, so a sent size left out (0) passes here;
    // decode_graphic still refuses data shorter than the total.
    if (static_cast<long long>(data.size()) < std::min(sent, total)) {
      fail(c.offset, "^GF: " + std::to_string(total) + " bytes declared, " +
                         std::to_string(data.size()) + " given");
      return;
    }
  }
  GraphicResult graphic = decode_graphic(data, form == 'B', total, row);
  if (!graphic.error.empty()) {
    fail(c.offset, "^GF: " + graphic.error);
    return;
  }
  place(graphic.picture, c.offset);
}

// ^XGname,mx,my recalls a stored graphic magnified; ^IMname at its own size.
void FormatRenderer::recall_graphic(const ZplCommand& c, const std::vector<std::string_view>& f,
                                    bool scaled) {
  const Canvas* graphic = stored_.find(f[0]);
  // Recalling an unknown name leaves the label printable, unlike a graphic that is too large.
  if (!graphic) {
    remark(c.offset, command_name(c) + ": no graphic " + StoredGraphics::object_name(f[0]));
    return;
  }
  const int mx = scaled ? param_int(f, 1, 1, 1, 10) : 1;
  const int my = scaled ? param_int(f, 2, 1, 1, 10) : 1;
  // Widening the first factor keeps the whole product in 64 bits. A 200 x 100 graphic magnified 10
  // by 10 comes to 2,000,000 dots.
  const std::int64_t dots = std::int64_t{graphic->width} * graphic->height * mx * my;
  if (dots > kMaxGraphicBytes * 8) {
    fail(c.offset, command_name(c) + ": magnified to " + std::to_string(dots) +
                       " dots, more than " + std::to_string(kMaxGraphicBytes * 8));
    return;
  }
  // Spent before magnified() builds the enlarged picture, so that a spent budget stops the work
  // before it starts.
  if (!budget_.spend(dots)) {
    fail(c.offset, command_name(c) + ": the label takes more than " +
                       std::to_string(kDotsPerLabel) + " dots of drawing");
    return;
  }
  place(magnified(*graphic, mx, my), c.offset);
}

// A picture at the field's position: its top left at ^FO's, its bottom left at ^FT's.
void FormatRenderer::place(const Canvas& picture, size_t offset) {
  const int y = field_.typeset ? label_y() - picture.height : label_y();
  // The ink is asked for as black, so only ^FR and ^LR change how a picture is laid down.
  if (!stamp(label_, picture, label_x(), y, field_ink(true), budget_)) {
    fail(offset, "the label takes more than " + std::to_string(kDotsPerLabel) + " dots of drawing");
  }
}

// ^LH ^LT ^LS ^LR ^FW ^CF ^BY ^CI ^PO ^PM ^PQ ^PW ^LL: settings for the rest of the format.
bool FormatRenderer::setting_command(const ZplCommand& c, const std::vector<std::string_view>& f) {
  const std::string& n = c.name;
  if (n == "LH") {
    state_.home_x = param_int(f, 0, 0, 0, kMaxDots);
    state_.home_y = param_int(f, 1, 0, 0, kMaxDots);
  } else if (n == "LT") {
    state_.top = param_int(f, 0, 0, -120, 120);
  } else if (n == "LS") {
    state_.shift = param_int(f, 0, 0, -9999, 9999);
  } else if (n == "LR") {
    state_.label_reverse = param_letter(f, 0, 'N') == 'Y';
  } else if (n == "FW") {
    state_.rotation = rotation_from(param_letter(f, 0, 'N'), state_.rotation);
  } else if (n == "CF") {
    const char font = param_letter(f, 0, state_.font.font);
    const int h = param_int(f, 1, 0, 0, kMaxDots);
    const int w = param_int(f, 2, 0, 0, kMaxDots);
    state_.font.font = font;
    // A height replaces both sizes, a width alone replaces only the width, and neither keeps both.
    // After ^CFA,20,10, ^CF0,40 leaves height 40 and width 0.
    if (h > 0) {
      state_.font.height = h;
      state_.font.width = w;
    } else if (w > 0) {
      state_.font.width = w;
    }
  } else if (n == "BY") {
    // The current values serve as defaults, so parameters left out keep what an earlier ^BY set.
    state_.barcode.module_width = param_int(f, 0, state_.barcode.module_width, 1, 10);
    if (f.size() > 1)
      state_.barcode.wide_to_narrow = ratio_param(f[1], state_.barcode.wide_to_narrow);
    state_.barcode.height = param_int(f, 2, state_.barcode.height, 1, kMaxDots);
  } else if (n == "CI") {
    state_.code_page = param_int(f, 0, state_.code_page, 0, 36);
  } else if (n == "PO") {
    // Only noted here; finish() turns the canvas once, so the last ^PO of the format decides.
    state_.inverted = param_letter(f, 0, 'N') == 'I';
  } else if (n == "PM") {
    state_.mirrored = param_letter(f, 0, 'N') == 'Y';
  } else if (n == "PQ") {
    state_.copies = param_number(f, 0, 1, 1, 99999999);
  } else if (n == "PW" || n == "LL") {
    // The label's size, taken before the format is drawn.
  } else {
    return false;
  }
  return true;
}

void FormatRenderer::draw_field() {
  if (failure_.empty() && field_.data) {
    if (field_.barcode) {
      draw_barcode_field(*field_.data);
    } else {
      draw_text_field(*field_.data);
    }
  }
  // Cleared even when nothing was drawn, so that no font, block, barcode or reversal carries over
  // into the next field.
  field_ = FieldState{};
}

// Lays the text out upright and turns the finished picture, so the layout needs no knowledge of
// rotation. ^CF's font and ^FW's rotation, as they stand at drawing time, fill in for what ^A left
// unset.
void FormatRenderer::draw_text_field(std::string_view data) {
  FontRequest font = field_.font.value_or(state_.font);
  const FontMetrics metrics = font_metrics(font);
  const std::u32string text = field_characters(data, field_.hex_indicator, state_.code_page);
  UprightText upright;
  std::string error =
      sim::render::draw_text(FontSet::shared(), metrics, text, field_.block, budget_, upright);
  if (!error.empty()) {
    fail(field_.data_offset, "^FD: " + error);
    return;
  }
  const Rotation rotation = field_.font_rotation.value_or(state_.rotation);
  const Canvas picture = turned(upright.picture, rotation);
  int x = label_x();
  int y = label_y();
  if (field_.typeset) {
    // ^FT names where the baseline begins; it turns with the text.
    const Turned anchor = turn_point(upright.picture.width, upright.picture.height, rotation, 0,
                                     upright.anchor_baseline);
    // Moves the picture so that its turned baseline start lands on the ^FT position. Unrotated, a
    // baseline 30 dots down and y 200 put the picture's top at 170.
    x -= anchor.x;
    y -= anchor.y;
  }
  if (!stamp(label_, picture, x, y, field_ink(true), budget_)) {
    fail(field_.data_offset,
         "the label takes more than " + std::to_string(kDotsPerLabel) + " dots of drawing");
  }
}

void FormatRenderer::draw_barcode_field(std::string_view data) {
  BarcodeSpec symbol_spec = *field_.barcode;
  // Code page 0 is used whatever ^CI says, and each character then becomes one byte of the
  // symbol's data.
  const std::u32string characters = field_characters(data, field_.hex_indicator, 0);
  std::string bytes;
  bytes.reserve(characters.size());
  for (char32_t ch : characters) bytes.push_back(static_cast<char>(ch));
  const bool reverse = field_.reverse != state_.label_reverse;
  int x = label_x();
  int y = label_y();
  // draw_barcode is not given the budget, so the label's whole area is charged beforehand: 960,000
  // dots on an 800 x 1200 label.
  if (!budget_.spend(std::int64_t{label_.width} * label_.height)) {
    fail(field_.data_offset,
         "the label takes more than " + std::to_string(kDotsPerLabel) + " dots of drawing");
    return;
  }
  BarcodeResult result;
  if (field_.typeset) {
    // ^FT names the symbol's bottom left corner: draw it aside first to learn its height.
    Canvas aside = Canvas::blank(label_.width, label_.height);
    result = draw_barcode(aside, 0, 0, symbol_spec, bytes, false);
    int bottom = 0;
    for (int v = 0; v < aside.height; ++v) {
      for (int u = 0; u < aside.width; ++u) {
        // Rows are scanned downwards, so bottom ends one past the last black row. If that row is
        // 99 and y is 300, the symbol starts at 200.
        if (aside.at(u, v)) bottom = v + 1;
      }
    }
    if (result.error.empty()) {
      // The symbol was drawn aside unreversed; the reversal is applied here through the ink.
      stamp(label_, aside, x, y - bottom, reverse ? Ink::kFlip : Ink::kBlack, budget_);
    }
  } else {
    result = draw_barcode(label_, x, y, symbol_spec, bytes, reverse);
  }
  // Data the symbol cannot take gives a remark only, and the label goes on.
  if (!result.error.empty()) remark(field_.data_offset, "^FD: " + result.error);
}

void FormatRenderer::finish() {
  // Draws a field that never got its ^FS; this must happen before the turn, or that field would
  // stay unturned.
  draw_field();
  if (!failure_.empty()) return;
  if (state_.inverted) label_ = turned(label_, Rotation::kInverted);
  if (state_.mirrored) {
    for (int y = 0; y < label_.height; ++y) {
      // A dot takes one element of the row, so reversing the elements mirrors the row in place.
      std::uint8_t* row = label_.dots.data() + static_cast<size_t>(y) * label_.width;
      std::reverse(row, row + label_.width);
    }
  }
}

}  // namespace sim::render
