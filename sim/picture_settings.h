#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scenario_words.h"

// What a scenario says about the pictures its printers make of the labels they receive.
namespace sim {

/// How one printer draws its labels, as far as a scenario says; what it leaves out comes from the
/// scenario's `pictures` block, then the printer's defaults (203 dpi, the size from ^PW and ^LL).
struct PictureSettings {
  std::optional<int> dpi;           ///< 203, 300 or 600
  std::optional<int> label_width;   ///< dots across, in place of the format's ^PW
  std::optional<int> label_length;  ///< dots down, in place of the format's ^LL
};

/// Where the printers put pictures of their labels, and how they draw them.
struct PictureOptions {
  /// The folder the pictures go to; empty: no pictures are made.
  std::string folder;
  /// The `pictures` block's settings, for every printer.
  PictureSettings defaults;
  /// Each printer's own settings, one per printer block in the order written.
  std::vector<PictureSettings> usb;
  std::vector<PictureSettings> network;
};

/// Each setting, the printer's own before the defaults.
PictureSettings overlay(const PictureSettings& own, const PictureSettings& defaults);

}  // namespace sim

namespace sim::scenario {

/// Applies a picture setting line (`dpi`, `label-width`, `label-length`) to `settings`; false
/// when the line is no picture setting. Throws ScenarioError on a bad value.
bool picture_setting(const std::vector<Word>& words, PictureSettings& settings);

}  // namespace sim::scenario
