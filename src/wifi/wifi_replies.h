#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "wifi/hidden_password.h"

// What the Wi-Fi mode prints for a printer's replies.
namespace tagpush::wifi {

/// The report on a reply to the connection script, given as the bytes the printer sent: no value
/// when the reply holds "0.0.0.0" anywhere (the printer got no address), else "Connected to " and
/// the reply as text (text::reply_text) without its "WIRESET" echo and then without "+OK=",
/// nothing trimmed after. The outcome is decided on the reply as sent; only the text shown has
/// every echo of `password` (when not empty), in each of its forms (echo_forms), replaced by
/// kHiddenPassword in the echo's encoding, and then each echo found with NUL bytes left out and
/// letters A-Z in either case (hide_loose_echoes): in the bytes as they came, and again in the
/// text.
std::optional<std::string> connection_report(std::string_view reply_bytes,
                                             std::string_view password);

/// A scan reply without every "+IND=SCAN", then without every "+OK".
std::string scan_report(std::string_view reply);

/// An address reply without every "+OK=".
std::string address_report(std::string_view reply);

}  // namespace tagpush::wifi
