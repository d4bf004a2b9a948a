#pragma once

#include <string>
#include <string_view>

// The printer models, named by codes found inside serial numbers and configuration dumps.
namespace tagpush::printer {

/// The model of a printer whose code is found nowhere.
inline constexpr std::string_view kUnknownModel = "Unknown";

/// The first model code found in a serial number (exact case), trying 4817T before 4817G;
/// "Unknown" when none is.
std::string GetModel(std::string_view serial);

/// The first model code found in an upper-cased configuration dump, trying 4817G before
/// 4817T; empty when none is.
std::string model_from_config(std::string_view upper_config);

}  // namespace tagpush::printer
