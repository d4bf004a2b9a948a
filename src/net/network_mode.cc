#include "net/network_mode.h"

#include "common/label_source.h"
#include "common/output.h"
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
  for (const std::string& ip : ips) {
    // Every address is served, even after one that failed; only a thrown failure stops the loop.
    if (!send_and_receive(ip, kPrinterPort, label, kPrintTimeout)) all_printed = false;
  }
  return all_printed ? 0 : 1;
}

}  // namespace tagpush::net
