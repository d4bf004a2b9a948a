#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

// Reading a whole file, for tests that compare output with a file or look at what one holds.
namespace tagpush {

/// The whole file at `path` as bytes; throws std::runtime_error when it cannot be read.
inline std::string read_file(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open '" + path + "'");
  std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) throw std::runtime_error("cannot read '" + path + "'");
  return content;
}

}  // namespace tagpush
