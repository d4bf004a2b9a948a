/*
 * Reads typed values out of a command's parameter text. The text is first cut at commas into
 * views; the number and letter readers then pick a field by index and give the caller's fallback
 * when it holds nothing usable. The views point into the original text, which must outlive them.
 */
#include "render/zpl_params.h"

#include <cctype>

namespace sim::render {

// There is at least one field, even for an empty text, so a caller may take the first unchecked;
// "a,,b" gives three, the middle one empty.
std::vector<std::string_view> split_params(std::string_view params) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    size_t comma = params.find(',', start);
    if (comma == std::string_view::npos) {
      fields.push_back(params.substr(start));
      break;
    }
    fields.push_back(params.substr(start, comma - start));
    start = comma + 1;
  }
  return fields;
}

std::string without_line_ends(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

long long param_number(const std::vector<std::string_view>& fields, size_t index,
                       long long fallback, long long low, long long high) {
  if (index >= fields.size()) return fallback;
  std::string_view field = fields[index];
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < field.size() && (field[i] == ' ' || field[i] == '\r' || field[i] == '\n')) ++i;
  };
  skip_blanks();
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  skip_blanks();
  bool any = false;
  long long value = 0;
  // Line ends among the digits are passed over, so 1, CR, LF, 2 reads as 12; any other non-digit
  // ends the number.
  for (; i < field.size(); ++i) {
    char c = field[i];
    if (c == '\r' || c == '\n') continue;
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    any = true;
    // Saturate instead of overflowing: the value is clamped below anyway.
    if (value < (1LL << 50)) value = value * 10 + (c - '0');
  }
  // The fallback is returned as given, without the clamp below; a lone sign ends here too.
  if (!any) return fallback;
  if (negative) value = -value;
  return value < low ? low : value > high ? high : value;
}

int param_int(const std::vector<std::string_view>& fields, size_t index, int fallback, int low,
              int high) {
  // The cast loses nothing: the fallback and both bounds are ints.
  return static_cast<int>(param_number(fields, index, fallback, low, high));
}

char param_letter(const std::vector<std::string_view>& fields, size_t index, char fallback) {
  if (index >= fields.size()) return fallback;
  for (char c : fields[index]) {
    if (c == ' ' || c == '\r' || c == '\n') continue;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return fallback;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace sim::render
