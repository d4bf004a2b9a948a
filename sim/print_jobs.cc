#include "print_jobs.h"

#include <string_view>

namespace sim {

std::vector<PrintJob> usb_jobs(const UsbPrinterRecord& record) {
  std::vector<PrintJob> jobs;
  int claims = 0;
  size_t transfer = 0;  // the next entry of out_transfers
  size_t taken = 0;     // where its bytes begin in `received`
  for (const std::string& request : record.requests) {
    if (request.starts_with("CLAIM ")) {
      ++claims;
      continue;
    }
    // Every OUT request but a stalled one is one entry of out_transfers, in the same order.
    if (!request.starts_with("OUT ") || request.ends_with(" stalled")) continue;
    if (transfer >= record.out_transfers.size()) break;
    const size_t size = record.out_transfers[transfer++];
    if (size == 0) continue;
    const int number = claims == 0 ? 1 : claims;
    if (jobs.empty() || jobs.back().number != number) jobs.push_back({number, ""});
    jobs.back().bytes.append(std::string_view(record.received).substr(taken, size));
    taken += size;
  }
  return jobs;
}

}  // namespace sim
