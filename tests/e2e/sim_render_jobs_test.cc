// A USB printer's record cut into jobs, as its pictures are named: a job per claim.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "print_jobs.h"

namespace {

/// The jobs as "NUMBER:BYTES" words.
std::string jobs_text(const sim::UsbPrinterRecord& record) {
  std::string text;
  for (const sim::PrintJob& job : sim::usb_jobs(record)) {
    text += (text.empty() ? "" : " ") + std::to_string(job.number) + ":" + job.bytes;
  }
  return text;
}

TEST(SimRenderJobs, EachClaimOpensTheNextJob) {
  const struct {
    std::vector<std::string> requests;
    std::string received;
    std::vector<size_t> out_transfers;
    std::string jobs;
  } kCases[] = {
      {{"CLAIM 0", "OUT 0x01 3", "OUT 0x01 2", "RELEASE 0"}, "abcde", {3, 2}, "1:abcde"},
      // A run that only asked something (a claim with no bytes) keeps its number.
      {{"CLAIM 0", "IN 0x81", "RELEASE 0", "CLAIM 0", "OUT 0x01 2", "RELEASE 0"},
       "xy",
       {2},
       "2:xy"},
      {{"CLAIM 0", "OUT 0x01 1", "RELEASE 0", "CLAIM 0", "OUT 0x01 2", "RELEASE 0"},
       "abc",
       {1, 2},
       "1:a 2:bc"},
      // A stalled transfer took nothing and has no size; a discarded one took part of its bytes.
      {{"CLAIM 0", "OUT 0x01 4 stalled", "OUT 0x01 4 discarded after 2", "CLAIM 0",
        "OUT 0x01 1"},
       "abc",
       {2, 1},
       "1:ab 2:c"},
      // Bytes sent before any claim belong to the first job.
      {{"OUT 0x01 2", "CLAIM 0", "OUT 0x01 1"}, "abc", {2, 1}, "1:abc"},
      {{"CLAIM 0", "RELEASE 0"}, "", {}, ""},
  };
  for (const auto& c : kCases) {
    sim::UsbPrinterRecord record;
    record.requests = c.requests;
    record.received = c.received;
    record.out_transfers = c.out_transfers;
    EXPECT_EQ(jobs_text(record), c.jobs) << c.received;
  }
}

}  // namespace
