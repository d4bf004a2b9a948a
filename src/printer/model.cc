#include "printer/model.h"

#include <array>

#include "common/text.h"

namespace tagpush::printer {
namespace {

// The two lookups try the codes in different orders; a text holding both 4817T and 4817G
// therefore names a different model in each.
constexpr std::array<std::string_view, 4> kSerialOrder = {"4817R", "4817T", "4817G", "6392M"};
constexpr std::array<std::string_view, 4> kConfigOrder = {"4817R", "4817G", "4817T", "6392M"};

template <size_t N>
std::string first_code_in(std::string_view text, const std::array<std::string_view, N>& codes) {
  for (std::string_view code : codes) {
    if (text::contains(text, code)) return std::string(code);
  }
  return {};
}

}  // namespace

std::string GetModel(std::string_view serial) {
  std::string model = first_code_in(serial, kSerialOrder);
  return model.empty() ? std::string(kUnknownModel) : model;
}

std::string model_from_config(std::string_view upper_config) {
  return first_code_in(upper_config, kConfigOrder);
}

}  // namespace tagpush::printer
