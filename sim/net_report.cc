#include "net_report.h"

#include <string_view>

#include "report.h"

namespace sim::report {
namespace {

std::string_view port_text(NetPort port) {
  switch (port) {
    case NetPort::kListening:
      return "listening";
    case NetPort::kClosed:
      return "closed: every connection is refused";
    case NetPort::kFullQueue:
      return "listening, but its queue of connections waiting to be taken is full";
  }
  return "?";
}

}  // namespace

std::string network_printer(int number, const NetPrinterSpec& printer_spec,
                            const std::string& address,
                            const std::vector<NetConnection>& connections) {
  std::string out = "network printer " + std::to_string(number) + ": " + address + " port " +
                    std::to_string(kNetPort) + " (" + std::string(port_text(printer_spec.port)) +
                    ")\n";
  out += connections.empty() ? "  no connection was made to it\n"
                             : "  " + std::to_string(connections.size()) + " connection" +
                                   (connections.size() == 1 ? "" : "s") + " made to it:\n";
  for (size_t i = 0; i < connections.size(); ++i) {
    const std::string& received = connections[i].received;
    out += "  connection " + std::to_string(i + 1) + ": received " +
           (received.empty() ? std::string("nothing") : std::to_string(received.size()) + " bytes");
    // Only when it happened: a printer that serves one connection at a time would not have.
    if (size_t open = connections[i].open_before; open > 0) {
      out += ", accepted while " + std::to_string(open) + " other" +
             (open == 1 ? " was" : "s were") + " open";
    }
    // Only when it may have mattered: a printer held back by a busy machine, or a scenario's own
    // gap, can leave a silence that ends tagpush's read of the answer.
    const bool query =
        received.starts_with(kNetSerialQuery) || received.starts_with(kNetConfigQuery);
    if (query && connections[i].longest_silence >= kNotedPause) {
      out += ", its answer paused up to " +
             std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                connections[i].longest_silence)
                                .count()) +
             " ms";
    }
    // Only when it happened: tagpush ends a print that failed with a reset.
    if (connections[i].ending == NetEnding::kReset) {
      out += ", ended by a reset";
    } else if (connections[i].ending == NetEnding::kEndOfStreamThenReset) {
      out += ", ended by a reset after the end of stream";
    }
    out += received.empty() ? "\n" : ":\n";
    size_t at = 0;
    while (at < received.size()) {
      size_t end = received.find('\n', at);
      end = end == std::string::npos ? received.size() : end + 1;
      out += "    " + escape(std::string_view(received).substr(at, end - at)) + "\n";
      at = end;
    }
  }
  return out;
}

}  // namespace sim::report
