#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "net_printer.h"
#include "picture_settings.h"
#include "scenario_words.h"
#include "usb_printer.h"

// Scenario files: the simulated printers of a run, described as text (see README.md).
namespace sim::scenario {

/// Everything a scenario describes.
struct Scenario {
  /// The `usb-printer` blocks, in the order written (libusb lists them in this order).
  std::vector<UsbPrinterSpec> usb_printers;
  /// The `network-printer` blocks, in the order written.
  std::vector<NetPrinterSpec> network_printers;
  /// The pictures of the labels the printers receive (the `pictures` block, and each printer's
  /// own picture settings).
  PictureOptions pictures;
};

/// One kind of block: the keyword that opens it, and what its lines do. Each kind lives in a file
/// of its own (usb_printer_block.cc, ...) and is listed in scenario.cc.
struct BlockType {
  std::string_view keyword;
  /// Opens a block; `args` are the words after the keyword on its first line.
  void (*open)(const std::vector<Word>& args, Scenario& scenario);
  /// Applies one line inside the block (its first word is the setting's keyword).
  void (*line)(const std::vector<Word>& words, Scenario& scenario);
  /// The picture settings (dpi, label-width, label-length) that a line of the latest block of
  /// this kind sets.
  PictureSettings& (*pictures)(Scenario& scenario);
};

/// Parses a scenario. Throws ScenarioError naming the line ("line 12: ...") on a mistake.
Scenario parse(std::string_view text);

/// The largest scenario file read; scenarios are short texts.
inline constexpr size_t kLargestScenario = size_t{1} << 20;

/// Reads and parses the scenario file at `path`; errors name the file and line. The file must be
/// a regular file (or a link to one) of at most kLargestScenario bytes: anything else (a
/// directory, a device such as /dev/zero, a FIFO) is refused with what it is, before a byte of it
/// is read.
Scenario load(const std::string& path);

}  // namespace sim::scenario
