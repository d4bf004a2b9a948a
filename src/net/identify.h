#pragma once

#include <optional>
#include <string>
#include <string_view>

// Telling whether the printer at an address is one of this maker's network printers, and which.
namespace tagpush::net {

/// The maker's word in an upper-cased configuration dump.
inline constexpr std::string_view kMakerWord = "KESTOVA";
/// The serial reported for a printer identified by its configuration dump.
inline constexpr std::string_view kConfigSerial = "00000000000011";

/// A printer fit to print to: its model and the serial number to report.
struct Identity {
  std::string model;
  std::string serial;
};

/// What the serial query's answer tells.
struct SerialCheck {
  /// The printer, when the answer names a network printer's serial number.
  std::optional<Identity> identity;
  /// The model known so far: the serial's model code, or "Unknown" when the answer holds no "=".
  std::string model;
};

/// Checks a serial answer: it must hold "=", and the serial taken from it must end in "W", "P"
/// or "E".
SerialCheck check_serial_answer(std::string_view answer);

/// Identifies a printer by its configuration dump: none unless the upper-cased dump holds the
/// maker's word; the model is the dump's first model code, else `model_so_far`.
std::optional<Identity> identify_by_config(std::string_view dump, std::string_view model_so_far);

}  // namespace tagpush::net
