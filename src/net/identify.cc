/*
 * Derives a printer's identity from its answer text, either from a serial found in it or from a
 * configuration dump.
 */
#include "net/identify.h"

#include "common/text.h"
#include "printer/commands.h"
#include "printer/model.h"

namespace tagpush::net {

// A serial that fails is_network_serial still sets the model but leaves the identity empty.
SerialCheck check_serial_answer(std::string_view answer) {
  SerialCheck check{std::nullopt, std::string(printer::kUnknownModel)};
  bool found = false;
  std::string serial = printer::serial_from_answer(answer, found);
  if (!found) return check;
  check.model = printer::GetModel(serial);
  if (printer::is_network_serial(serial)) check.identity = Identity{check.model, serial};
  return check;
}

// The dump is upper-cased before both lookups; the identity's serial is the constant
// kConfigSerial, not one read from the dump.
std::optional<Identity> identify_by_config(std::string_view dump, std::string_view model_so_far) {
  std::string upper = text::to_upper(dump);
  if (!text::contains(upper, kMakerWord)) return std::nullopt;
  std::string model = printer::model_from_config(upper);
  if (model.empty()) model = model_so_far;
  return Identity{model, std::string(kConfigSerial)};
}

}  // namespace tagpush::net
