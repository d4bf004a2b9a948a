/*
 * Puts the recorded requests and transfer sizes of a simulated USB printer into plain English. A
 * request is a line of space-separated words, the first naming its kind; the kind and the number
 * of words together choose the sentence. Whether a string or a configuration was refused is not in
 * that line, so it is worked out from the printer's description, which must be the one the
 * requests were made to. Repeats are folded into counts, for requests and transfers alike.
 */
#include "request_words.h"

#include <sstream>
#include <utility>

#include "usb_descriptors.h"

namespace sim::report {
namespace {

/// The request text's words, split at spaces.
std::vector<std::string> words_of(const std::string& request) {
  std::istringstream in(request);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

/// What the string at `index` holds, as the report names it.
std::string string_name(const std::string& index) {
  if (index == "0") return "the list of languages";
  if (index == std::to_string(kManufacturerIndex)) return "the maker's name";
  if (index == std::to_string(kProductIndex)) return "the product name";
  if (index == std::to_string(kSerialIndex)) return "the serial number";
  return "string " + index;
}

/// `count` and `noun`, with an "s" unless the count is 1.
std::string counted(size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

// Each branch tests the number of words before it indexes them, so a request of an unexpected
// shape matches none and is returned as it stands.
std::string request_words(const std::string& request, const UsbPrinterSpec& printer_spec) {
  const std::vector<std::string> w = words_of(request);
  const std::string kind = w.empty() ? "" : w[0];
  // One to three decimal digits only, so std::stoul below can neither throw nor overflow.
  if (kind == "GET_STRING" && w.size() == 2 && w[1].size() <= 3 &&
      w[1].find_first_not_of("0123456789") == std::string::npos) {
    const std::string name = string_name(w[1]);
    // The same lookup by index tells whether the printer has such a string; an empty result is
    // what the report calls a stall.
    const bool answered =
        descriptors::string_descriptor(printer_spec, static_cast<uint8_t>(std::stoul(w[1])))
            .has_value();
    std::string text = answered ? "read " + name : "asked for " + name;
    // A named string also gets its index, as in "the list of languages (string 0)"; a name that
    // begins with "string " already carries it.
    if (name.rfind("string ", 0) != 0) text += " (string " + w[1] + ")";
    return answered ? text : text + ": refused (stall)";
  }
  if (kind == "SET_CONFIGURATION" && w.size() == 2) {
    return "set configuration " + w[1] + (printer_spec.refuse_set_configuration ? ": refused" : "");
  }
  if (kind == "CLAIM" && w.size() == 2) return "claimed interface " + w[1];
  if (kind == "RELEASE" && w.size() == 2) return "released interface " + w[1];
  if (kind == "SET_INTERFACE" && w.size() == 3) {
    return "chose alternate setting " + w[2] + " of interface " + w[1];
  }
  if (kind == "CLEAR_HALT" && w.size() == 2) return "cleared a stall of endpoint " + w[1];
  if (kind == "RESET" && w.size() == 1) return "reset the device";
  if (kind == "DETACH" && w.size() == 2) {
    return "detached the system's driver from interface " + w[1] + " (there was none)";
  }
  // The three forms of OUT differ in length: three words for a complete write, four for a stall,
  // six for one cut short. "OUT 2 512 discarded after 64" becomes "tried to write 512 bytes to
  // endpoint 2: took 64 before tagpush's time limit".
  if (kind == "OUT" && w.size() == 3) return "wrote " + w[2] + " bytes to endpoint " + w[1];
  if (kind == "OUT" && w.size() == 4 && w[3] == "stalled") {
    return "tried to write " + w[2] + " bytes to endpoint " + w[1] + ": refused (stall)";
  }
  if (kind == "OUT" && w.size() == 6 && w[4] == "after" &&
      (w[3] == "discarded" || w[3] == "unplugged")) {
    return "tried to write " + w[2] + " bytes to endpoint " + w[1] + ": took " + w[5] +
           (w[3] == "discarded" ? " before tagpush's time limit" : ", then was unplugged");
  }
  if (kind == "IN" && w.size() == 2) return "read from endpoint " + w[1];
  if (kind == "SUBMIT" && w.size() == 3 && w[2] == "rejected") {
    return "sent a transfer to endpoint " + w[1] + ", which the printer does not have: rejected";
  }
  if (kind == "CONTROL" && w.size() == 6) {
    return "sent a control request the printer does not know (type " + w[1] + ", request " + w[2] +
           ", value " + w[3] + ", index " + w[4] + ", length " + w[5] + "): refused (stall)";
  }
  if (kind == "IOCTL" && w.size() == 2) {
    return "made a usbfs request the simulator does not know (" + w[1] + "): refused";
  }
  return request;
}

std::string request_lines(const std::vector<std::string>& requests,
                          const UsbPrinterSpec& printer_spec) {
  std::string out;
  // Only neighbours that are the same text are folded, which keeps the order: A, A, B, A gives
  // three lines, the first ending in "(2 times)".
  for (size_t at = 0; at < requests.size();) {
    size_t end = at + 1;
    while (end < requests.size() && requests[end] == requests[at]) ++end;
    out += "    " + request_words(requests[at], printer_spec);
    out += end - at == 1 ? "\n" : " (" + std::to_string(end - at) + " times)\n";
    at = end;
  }
  return out;
}

std::string transfer_words(const std::vector<size_t>& sizes) {
  // Past this point there is at least one run, which the uses of runs[0] below rely on.
  if (sizes.empty()) return "no transfer";
  // Runs of equal sizes, in order.
  std::vector<std::pair<size_t, size_t>> runs;  // size, count
  for (size_t size : sizes) {
    // A new run starts at 0 because the line below counts its first transfer as well.
    if (runs.empty() || runs.back().first != size) runs.emplace_back(size, 0);
    ++runs.back().second;
  }
  const std::string total = counted(sizes.size(), "transfer");
  // One run means equal sizes throughout: 64, 64 gives "2 transfers of 64 bytes each".
  if (runs.size() == 1) {
    return total + " of " + counted(runs[0].first, "byte") + (sizes.size() == 1 ? "" : " each");
  }
  // As many runs as transfers means no two neighbours are equal, so up to four are simply listed:
  // 64, 10 gives "2 transfers, of 64 and 10 bytes".
  if (runs.size() == sizes.size() && sizes.size() <= 4) {
    std::string out = total + ", of ";
    for (size_t i = 0; i < sizes.size(); ++i) {
      out += (i == 0 ? "" : i + 1 == sizes.size() ? " and " : ", ") + std::to_string(sizes[i]);
    }
    return out + " bytes";
  }
  // Longer or partly repeating lists are told run by run: 64, 64, 10 gives "3 transfers: 2 of 64
  // bytes, then 1 of 10 bytes".
  std::string out = total + ": ";
  for (size_t i = 0; i < runs.size(); ++i) {
    out += (i == 0 ? "" : ", then ") + std::to_string(runs[i].second) + " of " +
           counted(runs[i].first, "byte");
  }
  return out;
}

}  // namespace sim::report
