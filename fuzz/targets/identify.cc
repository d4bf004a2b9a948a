// Printer identification from the serial query's answer and from the configuration dump. A
// serial identity's serial is the trimmed text between the answer's first "=" and the next one,
// and ends in "W", "P" or "E"; a model is one of the codes or "Unknown" and is found in the text
// it was taken from; a dump identifies a printer exactly when it names the maker in any case.
#include "net/identify.h"

#include <array>
#include <string>
#include <string_view>

#include "support/fuzz_support.h"

namespace {

using tagpush::fuzz::require;

constexpr std::array<std::string_view, 4> kCodes = {"4817R", "4817T", "4817G", "6392M"};

bool is_code(std::string_view model) {
  for (std::string_view code : kCodes) {
    if (model == code) return true;
  }
  return false;
}

bool holds_a_code(std::string_view text) {
  for (std::string_view code : kCodes) {
    if (text.find(code) != std::string_view::npos) return true;
  }
  return false;
}

void check_serial(std::string_view answer, const tagpush::net::SerialCheck& check) {
  size_t first = answer.find('=');
  require(check.model == "Unknown" || is_code(check.model), "the model is a code or Unknown");
  if (first == std::string_view::npos) {
    require(!check.identity && check.model == "Unknown", "no \"=\": no printer, Unknown model");
    return;
  }
  std::string_view between = answer.substr(first + 1);
  between = between.substr(0, between.find('='));
  std::string_view serial = tagpush::fuzz::strip_space(between);
  if (check.model != "Unknown") {
    require(serial.find(check.model) != std::string_view::npos, "the model is in the serial");
  }
  bool network =
      !serial.empty() && (serial.back() == 'W' || serial.back() == 'P' || serial.back() == 'E');
  require(check.identity.has_value() == network, "a printer exactly for a network serial");
  if (check.identity) {
    require(check.identity->serial == serial, "the serial is the trimmed text after \"=\"");
    require(check.identity->model == check.model, "the identity keeps the serial's model");
  }
}

void check_config(std::string_view dump, std::string_view model_so_far,
                  const std::optional<tagpush::net::Identity>& identity) {
  std::string upper = tagpush::fuzz::upper_ascii(dump);
  bool names_maker = upper.find("KESTOVA") != std::string::npos;
  require(identity.has_value() == names_maker, "a dump identifies exactly when it names the maker");
  if (!identity) return;
  require(identity->serial == "00000000000011", "a dump's printer has the fixed serial");
  if (holds_a_code(upper)) {
    require(is_code(identity->model) && upper.find(identity->model) != std::string::npos,
            "the model is a code found in the dump");
  } else {
    require(identity->model == model_so_far, "without a code the model known so far stays");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = tagpush::fuzz::bytes_of(data, size);
  tagpush::net::SerialCheck check = tagpush::net::check_serial_answer(text);
  check_serial(text, check);
  check_config(text, check.model, tagpush::net::identify_by_config(text, check.model));
  return 0;
}
