#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tagpush::cli {

/// The parsed command line: one field per option that takes values, absent when the option was
/// not given, every value exactly as typed.
struct Args {
  std::optional<std::string> file;
  std::optional<std::vector<std::string>> serial;
  std::optional<std::vector<std::string>> ip;
  std::optional<std::vector<std::string>> wifi;
  std::optional<std::array<std::string, 2>> command;
};

}  // namespace tagpush::cli
