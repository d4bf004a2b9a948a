/*
 * Reads picture settings from scenario lines and merges two sets of them. A setting is an empty
 * optional until a line gives it, which is how the merge tells a missing value from a given one. A
 * repeated line replaces the earlier value.
 */
#include "picture_settings.h"

namespace sim {

// Each field is chosen on its own: 300 dpi without a width, over defaults of 203 dpi and width
// 800, gives 300 and 800. A field missing from both stays empty.
PictureSettings overlay(const PictureSettings& own, const PictureSettings& defaults) {
  return {own.dpi ? own.dpi : defaults.dpi,
          own.label_width ? own.label_width : defaults.label_width,
          own.label_length ? own.label_length : defaults.label_length};
}

}  // namespace sim

namespace sim::scenario {
namespace {

/// The largest label side a setting may give, in dots: 2 m at 600 dpi, what the renderer draws.
constexpr long kLongestSide = 48000;

const Word& picture_value(const std::vector<Word>& words, const char* what) {
  if (words.size() != 2) throw ScenarioError("'" + words.front().text + "' takes " + what);
  return words[1];
}

}  // namespace

// `words` must hold at least the keyword. A bad value throws before the assignment, so `settings`
// keeps what it had.
bool picture_setting(const std::vector<Word>& words, PictureSettings& settings) {
  const Word& keyword = words.front();
  if (is_keyword(keyword, "dpi")) {
    const long dpi = number(picture_value(words, "203, 300 or 600"), 0, 100000, "dpi");
    if (dpi != 203 && dpi != 300 && dpi != 600) {
      throw ScenarioError("a printer prints at 203, 300 or 600 dpi, not " + std::to_string(dpi));
    }
    settings.dpi = static_cast<int>(dpi);
  } else if (is_keyword(keyword, "label-width")) {
    settings.label_width = static_cast<int>(
        number(picture_value(words, "a number of dots"), 1, kLongestSide, "label-width"));
  } else if (is_keyword(keyword, "label-length")) {
    settings.label_length = static_cast<int>(
        number(picture_value(words, "a number of dots"), 1, kLongestSide, "label-length"));
  } else {
    return false;
  }
  return true;
}

}  // namespace sim::scenario
