#include "render/zpl_render.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "render/format_renderer.h"
#include "render/stored_graphics.h"
#include "render/zpl_lexer.h"
#include "render/zpl_params.h"

namespace sim::render {
namespace {

// Bounds on what one input may make the renderer hold, whatever it says.
constexpr int kMaxLabelSide = 48000;                        // dots: 2 m at 600 dpi
constexpr std::int64_t kMaxLabelDots = 64LL * 1024 * 1024;  // one label's picture
constexpr std::int64_t kMaxPictureDots = 256LL * 1024 * 1024;  // all pictures of one input
constexpr long long kMaxCopiesDrawn = 100;                  // pictures of one format's copies

// What a format says before it is drawn: its label size and whether it ends.
struct FormatOutline {
  int width = 0;   // ^PW, 0 when not given
  int length = 0;  // ^LL, 0 when not given
  size_t size_offset = 0;
  bool ended = false;  // an ^XZ closes it
};

FormatOutline outline(ZplLexer lexer) {
  FormatOutline o;
  ZplCommand c;
  while (lexer.next(c)) {
    if (c.prefix != '^') continue;
    if (c.name == "XZ") {
      o.ended = true;
      break;
    }
    if (c.name == "PW" || c.name == "LL") {
      const std::vector<std::string_view> f = split_params(c.params);
      const long long value = param_number(f, 0, 0, 0, 1LL << 40);
      if (value <= 0) continue;
      const int clamped = static_cast<int>(std::min<long long>(value, kMaxLabelSide + 1LL));
      (c.name == "PW" ? o.width : o.length) = clamped;
      o.size_offset = c.offset;
    }
  }
  return o;
}

// Commands between formats: downloads are kept, printer settings change no picture, a format
// command out of its format is ignored as a printer ignores it, anything else is named.
void outside_format(const ZplCommand& c, StoredGraphics& stored, std::vector<Remark>& remarks) {
  const std::string name = std::string(1, c.prefix) + c.name;
  if (c.name == "DG") {
    if (std::string error = download_graphic(c.params, stored); !error.empty()) {
      remarks.push_back(Remark{c.offset, name + ": " + error});
    }
  } else if (c.prefix == '^' && c.name == "ID") {
    stored.erase(split_params(c.params)[0]);
  } else if (is_printer_setting(c.prefix, c.name) || (c.prefix == '^' && c.name == "XZ")) {
  } else if (c.prefix == '^' && is_format_command(c.name)) {
    remarks.push_back(Remark{c.offset, name + ": outside a format (^XA...^XZ), ignored"});
  } else {
    remarks.push_back(Remark{c.offset, name + ": unknown command"});
  }
}

}  // namespace

Rendering render_zpl(std::string_view input, const PrinterSetup& setup) {
  Rendering out;
  StoredGraphics stored;
  ZplLexer lexer(input);
  ZplCommand c;
  size_t format = 0;
  std::int64_t picture_dots = 0;
  const int dpi = std::clamp(setup.dpi, 100, 1200);
  while (lexer.next(c)) {
    if (!(c.prefix == '^' && c.name == "XA")) {
      outside_format(c, stored, out.remarks);
      continue;
    }
    const size_t start = c.offset;
    const FormatOutline o = outline(lexer);
    PrintedLabel failed{format, 0, {}, ""};  // the reason it cannot be drawn, if any
    const std::int64_t width = setup.label_width > 0 ? setup.label_width
                               : o.width > 0         ? o.width
                                                     : 4 * dpi;
    const std::int64_t length = setup.label_length > 0 ? setup.label_length
                                : o.length > 0         ? o.length
                                                       : 6 * dpi;
    if (!o.ended) {
      failed.failure = "the format has no ^XZ: a printer prints nothing of it";
    } else if (width > kMaxLabelSide || length > kMaxLabelSide ||
               width * length > kMaxLabelDots) {
      failed.failure = "a label of " + std::to_string(width) + " x " + std::to_string(length) +
                       " dots, more than " + std::to_string(kMaxLabelSide) +
                       " dots a side or " + std::to_string(kMaxLabelDots) + " dots in all";
    } else if (picture_dots + width * length > kMaxPictureDots) {
      failed.failure = "not drawn: the pictures of this input would hold more than " +
                       std::to_string(kMaxPictureDots) + " dots";
    }
    Canvas label;
    std::string failure = failed.failure;
    const size_t failure_offset = o.ended && o.size_offset ? o.size_offset : start;
    long long copies = 1;
    if (failure.empty()) {
      label = Canvas::blank(static_cast<int>(width), static_cast<int>(length));
      FormatRenderer renderer(label, dpi, stored, out.remarks);
      while (lexer.next(c) && !(c.prefix == '^' && c.name == "XZ")) {
        if (c.prefix == '^' && c.name == "XA") continue;  // a repeated ^XA starts nothing new
        renderer.command(c);
      }
      renderer.finish();
      failure = renderer.failure();
      copies = renderer.state().copies;
    } else {
      // Skip the format; its failure is reported where it started.
      out.remarks.push_back(Remark{failure_offset, failure});
      while (lexer.next(c) && !(c.prefix == '^' && c.name == "XZ")) {
      }
    }
    if (!failure.empty()) {
      out.labels.push_back(PrintedLabel{format, 0, {}, failure});
      ++format;
      continue;
    }
    const long long drawn = std::min(copies, kMaxCopiesDrawn);
    if (copies > drawn) {
      out.remarks.push_back(Remark{start, "^PQ: " + std::to_string(copies) +
                                              " copies asked, the first " +
                                              std::to_string(drawn) + " drawn"});
    }
    for (long long copy = 0; copy < drawn; ++copy) {
      const std::int64_t dots = std::int64_t{label.width} * label.height;
      if (picture_dots + dots > kMaxPictureDots) {
        const std::string text = "not drawn: the pictures of this input would hold more than " +
                                 std::to_string(kMaxPictureDots) + " dots";
        out.remarks.push_back(Remark{start, text});
        out.labels.push_back(PrintedLabel{format, static_cast<size_t>(copy), {}, text});
        break;
      }
      picture_dots += dots;
      out.labels.push_back(PrintedLabel{format, static_cast<size_t>(copy),
                                        copy + 1 == drawn ? std::move(label) : label, ""});
    }
    ++format;
  }
  return out;
}

}  // namespace sim::render
