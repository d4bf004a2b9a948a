#pragma once

#include <string>
#include <string_view>
#include <vector>

// Finding the Wi-Fi password in a reply whatever the spacing of NUL bytes and the letter case of
// the echo (UTF-32, NUL bytes between the characters of UTF-8, an upper-cased echo): a terminal
// shows each of them as the password, so no list of encodings can be complete.
namespace tagpush::wifi {

/// What an echo of `password` holds once its NUL bytes are left out, in lower case (A-Z): its
/// forms (echo_forms) and UTF-32 of its characters in either byte order, each without NUL bytes;
/// distinct, none empty. With `decoded`, each as a reply decoded as UTF-8 shows it.
std::vector<std::string> loose_keys(std::string_view password, bool decoded);

/// `bytes` with each place where a key stands, NUL bytes between its bytes and the case of the
/// letters A-Z ignored, replaced by kHiddenPassword, left to right. The stand-in's stars are
/// spaced by the NUL bytes that follow the echo's first byte when every gap in the echo is that
/// wide (so that UTF-16 or UTF-32 text around it keeps its alignment), else written plain.
std::string hide_loose_echoes(std::string_view bytes, const std::vector<std::string>& keys);

}  // namespace tagpush::wifi
