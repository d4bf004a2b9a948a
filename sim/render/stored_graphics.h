#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "render/canvas.h"

// The graphics a printer keeps in its memory (~DG, ^DG), recalled by ^XG and ^IM.
namespace sim::render {

/// The most dots all stored graphics may hold together (64 Mi).
inline constexpr std::int64_t kMaxStoredDots = 64LL * 1024 * 1024;

/// Graphics by their object name, for the whole input.
class StoredGraphics {
 public:
  /// The name a graphic is stored under: upper-cased, on drive R: and with the extension .GRF
  /// when the name leaves them out ("logo" is "R:LOGO.GRF").
  static std::string object_name(std::string_view given);
  /// Stores `picture` under `name` (replacing one of that name); false with `error` set when all
  /// stored graphics would hold more than kMaxStoredDots.
  bool store(std::string_view name, Canvas picture, std::string& error);
  /// The graphic stored under `name`, or nullptr.
  const Canvas* find(std::string_view name) const;
  /// Deletes the graphic stored under `name`, if any.
  void erase(std::string_view name);

 private:
  std::map<std::string, Canvas, std::less<>> graphics_;
  std::int64_t dots_ = 0;
};

}  // namespace sim::render
