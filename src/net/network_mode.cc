#include "net/network_mode.h"

#include "common/label_source.h"
#include "common/output.h"
#include "net/identify_ahead.h"
#include "net/print_job.h"

namespace tagpush::net {

int run_network_mode(const std::vector<std::string>& ips, const std::optional<std::string>& file) {
  if (!file || file->empty()) {
    report("Please add a file path with -f");
    return 1;
  }
  bool all_printed = true;
  // One source for the run: input that cannot be read twice is read once for all the addresses.
  LabelSource label(*file);
  // The printers are identified many at once, ahead of the prints; each address's lines and
  // its print still come in the order given, one address after the other.
  IdentifyAhead identified(ips);
  for (const std::string& ip : ips) {
    Identification outcome = identified.next();
    for (const std::string& line : outcome.lines) report(line);
    // Every address is served, even after one that failed; only a thrown failure stops the loop.
    if (outcome.printer) {
      send_and_receive(ip, outcome.address, *outcome.printer, label, kPrintTimeout);
    } else {
      all_printed = false;
    }
    identified.done_with();
  }
  return all_printed ? 0 : 1;
}

}  // namespace tagpush::net
