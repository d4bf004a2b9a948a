// The raw-command mode: the command goes to each printer, its reply is read until a zero-length
// packet or a silence longer than the time limit, and the first failure ends the run.
#include <chrono>
#include <string>
#include <vector>

#include "usb_e2e_support.h"

namespace e2e {
namespace {

// Runs the program against emulated USB printers and checks what its users and the printers see.
// Each test describes one or two printers, with scripted replies, an endpoint layout or a refusal
// where the case needs it, and passes `-command`, the command text and a time limit in
// milliseconds. The checks then compare standard output, and mostly the exit status and the bytes
// each printer received. Failures are expected on standard output, after the report line of a
// command that was sent, while standard error stays empty.
const std::string kSent = "Sent to printer: Label Printer, Serial=K1\n";

struct ReplyCase {
  const char* what;
  std::vector<sim::ReplyStep> steps;
  const char* time_limit;
  // The reply after decoding and trimming, without the line feed that the program prints after it;
  // a printer that says nothing therefore still yields an empty line.
  std::string printed;
};

TEST(RawCommand, RepliesAreJoinedDecodedAndTrimmed) {
  // The limit applies to each silence, not to the whole reply: two gaps of 40 ms pass under 300
  // ms, while a gap of 600 ms under a limit of 60 ms loses "B". The bytes C3 and A9 arrive in
  // separate packets but print as one character, so decoding has to follow joining; decoded packet
  // by packet, both would be invalid.
  const ReplyCase cases[] = {
      {"ended by a time-out", {packet("+OK")}, "60", "+OK"},
      {"trimmed", {packet("\r\n+OK\r\n")}, "70", "+OK"},
      {"line breaks inside stay", {packet(" a\r\nb\n")}, "80", "a\r\nb"},
      {"Unicode white space trimmed", {packet("\xC2\xA0x\xE3\x80\x80")}, "90", "x"},
      {"gaps shorter than the limit",
       {packet("A"), gap(40), packet("B"), gap(40), packet("C")},
       "300",
       "ABC"},
      {"short packets do not end it",
       {packet("short"), gap(30), packet("more")},
       "250",
       "shortmore"},
      {"a longer silence ends it", {packet("A"), gap(600), packet("B")}, "60", "A"},
      {"several packets",
       {packet(std::string(64, 'x') + std::string(64, 'y') + "z")},
       "110",
       std::string(64, 'x') + std::string(64, 'y') + "z"},
      {"invalid UTF-8 replaced", {packet("ok\xFFok")}, "120", "ok\xEF\xBF\xBDok"},
      {"character split across packets",
       {packet("caf\xC3"), gap(10), packet("\xA9")},
       "210",
       "caf\xC3\xA9"},
      {"zero-length packet ends it", {packet("one"), zero_length(), packet("two")}, "140", "one"},
      {"no reply at all", {}, "50", ""},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    sim::UsbPrinterSpec printer_spec = printer("K1");
    printer_spec.replies = {answer(c.steps)};
    sim::RunResult run = tagpush({printer_spec}, {"-command", "~HS", c.time_limit});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, kSent + c.printed + "\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.printers[0].received, "~HS\n");
  }
}

TEST(RawCommand, ZeroLengthPacketEndsTheReplyWithoutWaitingOutTheLimit) {
  sim::UsbPrinterSpec printer_spec = printer("K1");
  printer_spec.replies = {answer({packet("+OK"), zero_length()})};
  auto start = std::chrono::steady_clock::now();
  sim::RunResult run = tagpush({printer_spec}, {"-command", "~HS", "30000"});
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.out, kSent + "+OK\n");
  // Half the limit leaves a slow machine ample room, yet a run that waited out the 30 s would
  // still fail here.
  EXPECT_LT(took, std::chrono::seconds(15)) << "returned well before the 30 s limit";
}

TEST(RawCommand, InterruptEndpointsCarryCommandAndReply) {
  sim::UsbPrinterSpec printer_spec = printer("K1");
  printer_spec.layout = sim::EndpointLayout::kInterrupt;
  printer_spec.max_packet_size = 8;
  // These 16 bytes fill two 8-byte packets exactly. With no short or zero-length packet to mark
  // the end, only a further read that times out can finish the reply.
  printer_spec.replies = {answer({packet("\r\nSTATUS READY\r\n")})};
  sim::RunResult run = tagpush({printer_spec}, {"-command", "~HS", "85"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, kSent + "STATUS READY\n");
  EXPECT_EQ(run.printers[0].received, "~HS\n");
  // One write, two full packets of 8 bytes, and the read that times out.
  EXPECT_EQ(run.printers[0].interrupt_transfers, 4u);
}

TEST(RawCommand, EveryPrinterIsServedInOrder) {
  sim::UsbPrinterSpec one = printer("K1", "One"), two = printer("K2", "Two");
  // The first reply ends by 75 ms of silence and the second by its zero-length packet, so the move
  // to the next printer and the end of the run are each reached by a different way out of reading.
  one.replies = {answer({packet("first")})};
  two.replies = {answer({packet("second"), zero_length()})};
  sim::RunResult run = tagpush({one, two}, {"-command", "~HI", "75"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out,
            "Sent to printer: One, Serial=K1\nfirst\nSent to printer: Two, Serial=K2\nsecond\n");
  EXPECT_EQ(run.printers[0].received, "~HI\n");
  EXPECT_EQ(run.printers[1].received, "~HI\n");
}

TEST(RawCommand, CommandGetsOneFinalLineFeed) {
  // Only a line feed at the very end counts: "A\r" still gains one, "~HS\n" is not given a second,
  // and an empty command goes out as a lone line feed.
  const std::pair<std::string, std::string> cases[] = {
      {"", "\n"},       {"~HS", "~HS\n"},           {"~HS\n", "~HS\n"},
      {"A\r", "A\r\n"}, {"\xC3\xA9", "\xC3\xA9\n"},
  };
  for (const auto& [command, sent] : cases) {
    SCOPED_TRACE(testing::PrintToString(command));
    sim::RunResult run = tagpush({printer("K1")}, {"-command", command, "50"});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, kSent + "\n");
    EXPECT_EQ(run.printers[0].received, sent);
  }
}

TEST(RawCommand, BadTimeLimitFailsAfterTheFirstSend) {
  // Fractions, words, empty text, zero and negatives are refused, and so is 2147483648, one more
  // than a signed 32-bit integer holds.
  for (const char* limit : {"1.5", "abc", "", "0", "-5", "99999999999", "2147483648"}) {
    SCOPED_TRACE(limit);
    sim::UsbPrinterSpec first = printer("K1", "One");
    first.replies = {answer({packet("never read")})};
    sim::RunResult run = tagpush({first, printer("K2", "Two")}, {"-command", "~HS", limit});
    EXPECT_EQ(run.exit_status, 1);
    const std::string head = "Sent to printer: One, Serial=K1\nFailed to send to One: ";
    ASSERT_TRUE(run.out.starts_with(head)) << run.out;
    // The search starts after the expected head, so the quoted limit has to appear in the error
    // text itself; for the empty limit that is a bare pair of quotes.
    EXPECT_NE(run.out.find("'" + std::string(limit) + "'", head.size()), std::string::npos);
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.printers[0].received, "~HS\n");
    EXPECT_EQ(count_requests(run.printers[0], "IN"), 0u) << "nothing read";
    EXPECT_FALSE(touched_beyond_discovery(run.printers[1])) << "the second printer gets nothing";
  }
}

TEST(RawCommand, FirstFailureEndsTheRun) {
  struct Case {
    const char* what;
    sim::UsbPrinterSpec first;
    std::string error;  // what follows "Failed to send to One: ", when libusb's wording is fixed
    // What the first printer took before the failure. Empty also means that no "Sent to printer"
    // line is expected.
    std::string received;
  };
  sim::UsbPrinterSpec no_in = printer("K1", "One");
  no_in.layout = sim::EndpointLayout::kNoIn;
  sim::UsbPrinterSpec no_out = printer("K1", "One");
  no_out.layout = sim::EndpointLayout::kNoOut;
  sim::UsbPrinterSpec read_fails = printer("K1", "One");
  // The packet arrives before the read fails, but the exact comparison of the output below shows
  // that a partial reply is not printed.
  read_fails.replies = {answer({packet("dropped"), read_error()})};
  sim::UsbPrinterSpec write_refused = printer("K1", "One");
  write_refused.refuse_write = true;
  sim::UsbPrinterSpec configuration_refused = printer("K1", "One");
  configuration_refused.refuse_set_configuration = true;
  const Case cases[] = {
      {"no IN endpoint", no_in, "No IN endpoint found", "~HS\n"},
      {"no OUT endpoint", no_out, "No OUT endpoint found", ""},
      {"read error", read_fails, "cannot read from the printer: Input/Output Error", "~HS\n"},
      {"write refused", write_refused, "cannot write to the printer: Pipe error", ""},
      {"configuration refused", configuration_refused, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::RunResult run = tagpush({c.first, printer("K2", "Two")}, {"-command", "~HS", "90"});
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "");
    // A refused write takes nothing, so no report line stands before the failure line.
    std::string sent = c.received.empty() ? "" : "Sent to printer: One, Serial=K1\n";
    const std::string head = sent + "Failed to send to One: ";
    // Must stop the test on a mismatch, since `substr` below throws when the output is shorter
    // than the head.
    ASSERT_TRUE(run.out.starts_with(head)) << run.out;
    std::string error = run.out.substr(head.size());
    if (!c.error.empty()) {
      EXPECT_EQ(error, c.error + "\n");
    } else {
      EXPECT_TRUE(error.starts_with("cannot set the configuration: ")) << error;
      // The first line feed is also the last character, so the message stays on one line whatever
      // libusb's wording is.
      EXPECT_EQ(error.find('\n'), error.size() - 1) << error;
    }
    EXPECT_EQ(run.printers[0].received, c.received);
    EXPECT_FALSE(touched_beyond_discovery(run.printers[1]));
  }
}

}  // namespace
}  // namespace e2e
