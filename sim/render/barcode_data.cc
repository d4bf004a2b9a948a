#include "render/barcode_data.h"

#include <algorithm>

namespace sim::render {
namespace {

bool only_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A retail code holds a fixed number of digits before its check digit: fewer are padded on the
// left, more are cut, as a printer does. Anything else is left for the library to refuse.
std::string retail_digits(std::string_view data, size_t count) {
  if (!only_digits(data)) return std::string(data);
  if (data.size() >= count) return std::string(data.substr(0, count));
  return std::string(count - data.size(), '0') + std::string(data);
}

// UCC case mode: 19 digits (padded with zeros on the right, or cut) and their check digit,
// encoded as GS1 data whose first two digits are the application identifier (00, an SSCC).
PreparedData ucc_case(std::string_view data) {
  std::string digits;
  for (char c : data) {
    if (c >= '0' && c <= '9' && digits.size() < 19) digits += c;
  }
  digits.resize(19, '0');
  digits += gs1_check_digit(digits);
  return PreparedData{"(" + digits.substr(0, 2) + ")" + digits.substr(2), "", 0, true};
}

// GS1-128: spaces only separate the fields for the eye, and a number whose last digit is a check
// digit (an SSCC, a GTIN) may leave it out for the printer to work out.
PreparedData gs1_data(std::string_view data) {
  std::string text;
  for (char c : data) {
    if (c != ' ') text += c;
  }
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t next = text.find('(', at + 1);
    std::string field = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
    size_t full = 0;
    if (field.rfind("(00)", 0) == 0) full = 4 + 18;
    if (field.rfind("(01)", 0) == 0 || field.rfind("(02)", 0) == 0) full = 4 + 14;
    if (full != 0 && field.size() + 1 == full && only_digits(std::string_view(field).substr(4))) {
      field += gs1_check_digit(std::string_view(field).substr(4));
    }
    out += field;
    at = next == std::string::npos ? text.size() : next;
  }
  return PreparedData{out, "", 0, true};
}

// A QR field starts with its error correction level and input mode: "QA," (automatic) or
// "QM,<kind>" (manual: N numeric, A alphanumeric, B<4 digits> bytes, K kanji).
PreparedData qr_data(std::string_view data) {
  PreparedData out;
  if (data.size() >= 3 && std::string_view("HQML").find(data[0]) != std::string_view::npos &&
      data[2] == ',' && (data[1] == 'A' || data[1] == 'M')) {
    out.error_correction = data[0];
    std::string_view rest = data.substr(3);
    if (data[1] == 'M' && !rest.empty()) {
      if (rest[0] == 'B' && rest.size() >= 5 && only_digits(rest.substr(1, 4))) {
        rest.remove_prefix(5);
      } else if (rest[0] == 'N' || rest[0] == 'A' || rest[0] == 'K') {
        rest.remove_prefix(1);
      }
    }
    out.text = std::string(rest);
    return out;
  }
  out.text = std::string(data);
  return out;
}

// MaxiCode modes 2 and 3 start with the address: class of service (3 digits), country (3
// digits), postal code (9 digits in mode 2, 6 characters in mode 3); the library wants it as
// postal code, country, class of service.
PreparedData maxicode_data(int mode, std::string_view data) {
  PreparedData out;
  const size_t postal = mode == 2 ? 9 : 6;
  if ((mode == 2 || mode == 3) && data.size() >= 6 + postal) {
    const std::string_view service = data.substr(0, 3);
    const std::string_view country = data.substr(3, 3);
    std::string_view code = data.substr(6, postal);
    if (mode == 3) {
      while (!code.empty() && code.back() == ' ') code.remove_suffix(1);
    }
    out.primary = std::string(code) + std::string(country) + std::string(service);
    out.text = std::string(data.substr(6 + postal));
    return out;
  }
  out.text = std::string(data);
  return out;
}

}  // namespace

char gs1_check_digit(std::string_view digits) {
  int sum = 0;
  int weight = 3;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += (*it - '0') * weight;
    weight = 4 - weight;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

PreparedData prepare_barcode_data(const BarcodeSpec& symbol_spec, std::string_view data) {
  switch (symbol_spec.symbology) {
    case Symbology::kEan13:
      return PreparedData{retail_digits(data, 12), "", 0, false};
    case Symbology::kUpcA:
      return PreparedData{retail_digits(data, 11), "", 0, false};
    case Symbology::kCode128:
      if (symbol_spec.mode == 'U') return ucc_case(data);
      if (symbol_spec.mode == 'D') return gs1_data(data);
      // A leading start code (">9" A, ">:" B, ">;" C) only chooses the first subset, which the
      // library chooses itself: the bars differ, the text read back does not.
      if (data.size() >= 2 && data[0] == '>' &&
          (data[1] == '9' || data[1] == ':' || data[1] == ';')) {
        data.remove_prefix(2);
      }
      break;
    case Symbology::kQr:
      return qr_data(data);
    case Symbology::kMaxiCode:
      return maxicode_data(symbol_spec.maxicode_mode, data);
    default:
      break;
  }
  return PreparedData{std::string(data), "", 0, false};
}

}  // namespace sim::render
