// Placeholder until the Wi-Fi mode lands.
#include "wifi/wifi_mode.h"

#include "common/error.h"

namespace tagpush::wifi {

int run_wifi_mode(const std::vector<std::string>&, std::vector<usb::Device>&) {
  throw Error("Wi-Fi setup is not built yet");
}

}  // namespace tagpush::wifi
