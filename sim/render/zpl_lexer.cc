#include "render/zpl_lexer.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "render/zpl_params.h"

namespace sim::render {

size_t ZplLexer::find_prefix(size_t from) const {
  for (size_t i = from; i < input_.size(); ++i) {
    if (input_[i] == caret_ || input_[i] == tilde_) return i;
  }
  return input_.size();
}

// ^GFB,b,...: the b bytes after the fourth comma are raw and may hold any byte at all, so the
// command ends after them rather than at the next prefix.
size_t ZplLexer::binary_graphic_end(size_t params_start, size_t default_end) const {
  std::string_view head = input_.substr(params_start, default_end - params_start);
  size_t commas = 0;
  size_t data_start = std::string_view::npos;
  for (size_t i = 0; i < head.size(); ++i) {
    if (head[i] == ',' && ++commas == 4) {
      data_start = params_start + i + 1;
      break;
    }
  }
  if (data_start == std::string_view::npos) return default_end;
  std::vector<std::string_view> fields = split_params(head);
  if (param_letter(fields, 0, 'A') != 'B') return default_end;
  long long count = param_number(fields, 1, 0, 0, 1LL << 40);
  size_t available = input_.size() - data_start;
  return data_start + (static_cast<unsigned long long>(count) < available
                           ? static_cast<size_t>(count)
                           : available);
}

bool ZplLexer::next(ZplCommand& command) {
  size_t start = find_prefix(pos_);
  if (start >= input_.size()) {
    pos_ = input_.size();
    return false;
  }
  command.prefix = input_[start] == caret_ ? '^' : '~';
  command.offset = start;
  size_t p = start + 1;
  std::string name;
  // ^A is followed by its font's name (a letter, a digit or @) rather than a second letter.
  while (name.size() < 2 && p < input_.size() && input_[p] != caret_ && input_[p] != tilde_) {
    char c = input_[p];
    if (c == '\r' || c == '\n') {
      ++p;
      continue;
    }
    name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    ++p;
    if (name == "A") break;
  }
  command.name = name;
  size_t end = find_prefix(p);
  if (command.prefix == '^' && name == "GF") end = binary_graphic_end(p, end);
  // A new prefix is the one character after the command, whatever it is.
  if (name == "CC" || name == "CT") end = std::min(p + 1, input_.size());
  command.params = input_.substr(p, end - p);
  pos_ = end;
  // A changed prefix holds from the next command on: ^CCx and ~CCx the format prefix, ^CTx and
  // ~CTx the control prefix.
  if (!command.params.empty()) {
    char chosen = command.params.front();
    if (name == "CC") caret_ = chosen;
    if (name == "CT") tilde_ = chosen;
  }
  return true;
}

}  // namespace sim::render
