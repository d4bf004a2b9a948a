#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// ZPL read command by command, as a printer's parser reads it.
namespace sim::render {

/// One command of a ZPL stream: its prefix, its name and the text of its parameters.
struct ZplCommand {
  char prefix = '^';        ///< '^' (format command) or '~' (control command), as sent by default
  std::string name;         ///< upper-cased: two letters, or "A" for the font command ^Af
  std::string_view params;  ///< everything up to the next command, CR and LF included
  size_t offset = 0;        ///< where the command's prefix is in the input
};

/// Reads commands one by one. Bytes before the first prefix and between commands are part of the
/// previous command's parameters, as a printer treats them; ^CC, ~CC and ~CT change the prefixes
/// from the next command on; ^GF's binary form takes exactly its declared number of raw bytes,
/// which may hold prefix characters.
class ZplLexer {
 public:
  /// A lexer at the start of `input`, which must outlive it.
  explicit ZplLexer(std::string_view input) : input_(input) {}
  /// The next command into `command`; false at the end of the input.
  bool next(ZplCommand& command);

 private:
  size_t find_prefix(size_t from) const;
  size_t binary_graphic_end(size_t params_start, size_t default_end) const;

  std::string_view input_;
  size_t pos_ = 0;
  char caret_ = '^';
  char tilde_ = '~';
};

}  // namespace sim::render
