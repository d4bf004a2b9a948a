#pragma once

#include <string>
#include <string_view>
#include <vector>

// The parameters of a ZPL command: comma-separated fields, each possibly left out.
namespace sim::render {

/// The fields of a parameter text, split at commas, with CR and LF removed from each (a
/// printer ignores line ends inside commands).
std::vector<std::string_view> split_params(std::string_view params);

/// The parameter text without CR and LF.
std::string without_line_ends(std::string_view text);

/// Field `index` as an integer within [low, high] (clamped), or `fallback` when it is missing,
/// empty or not a number. Leading and trailing spaces are allowed; digits after the number
/// (like "12.5") end it.
long long param_number(const std::vector<std::string_view>& fields, size_t index,
                       long long fallback, long long low, long long high);

/// Field `index` as an int within [low, high], as param_number.
int param_int(const std::vector<std::string_view>& fields, size_t index, int fallback, int low,
              int high);

/// The first character of field `index`, upper-cased, or `fallback` when it is missing or empty.
char param_letter(const std::vector<std::string_view>& fields, size_t index, char fallback);

/// The ASCII letters of `text` upper-cased.
std::string upper(std::string_view text);

}  // namespace sim::render
