#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "render/canvas.h"
#include "render/draw_budget.h"
#include "render/format_state.h"
#include "render/ink.h"
#include "render/stored_graphics.h"
#include "render/zpl_lexer.h"
#include "render/zpl_render.h"

// One format's commands drawn onto its label.
namespace sim::render {

/// The most bytes of one field's data (a printer takes a few thousand).
inline constexpr size_t kMaxFieldBytes = 64 * 1024;

/// Draws the commands of one format, in order, onto a blank label. A command it does not know
/// gives a remark and is skipped; one that cannot be drawn safely (a bad graphic, a field too
/// large, the drawing budget spent) fails the label, after which nothing more is drawn.
class FormatRenderer {
 public:
  /// A renderer drawing onto `label`, recalling and storing graphics in `stored`, adding to
  /// `remarks`; all must outlive it.
  FormatRenderer(Canvas& label, int dpi, StoredGraphics& stored, std::vector<Remark>& remarks);

  /// Draws one command of the format (^XA and ^XZ excluded).
  void command(const ZplCommand& command);
  /// Draws the field still open and turns the label as ^PO and ^PM say; call after the last
  /// command.
  void finish();
  /// Why the label cannot be printed ("" when it can).
  const std::string& failure() const { return failure_; }
  /// The settings the format made (^PQ's copies among them).
  const FormatState& state() const { return state_; }

 private:
  void fail(size_t offset, const std::string& text);
  void remark(size_t offset, const std::string& text);
  bool field_command(const ZplCommand& c, const std::vector<std::string_view>& f);
  bool graphic_command(const ZplCommand& c, const std::vector<std::string_view>& f);
  bool setting_command(const ZplCommand& c, const std::vector<std::string_view>& f);
  void font_command(const ZplCommand& c);
  void graphic_field(const ZplCommand& c);
  void recall_graphic(const ZplCommand& c, const std::vector<std::string_view>& f, bool scaled);
  void draw_field();
  void draw_text_field(std::string_view data);
  void draw_barcode_field(std::string_view data);
  void place(const Canvas& picture, size_t offset);
  int label_x() const;
  int label_y() const;
  Ink field_ink(bool black) const;

  Canvas& label_;
  StoredGraphics& stored_;
  std::vector<Remark>& remarks_;
  FormatState state_;
  FieldState field_;
  DrawBudget budget_;
  std::string failure_;
};

/// Whether a command only sets up the printer (media, speed, darkness, memory, status, prefixes)
/// or is a comment (^FX): nothing in a label's picture changes with it.
bool is_printer_setting(char prefix, std::string_view name);

/// Whether `name` is a format command (^ prefix) the renderer draws or takes a setting from.
bool is_format_command(std::string_view name);

/// Stores a graphic downloaded by ~DG or ^DG (its parameters `params`: name, total bytes, bytes
/// a row, data); "" when stored, else why not.
std::string download_graphic(std::string_view params, StoredGraphics& stored);

}  // namespace sim::render
