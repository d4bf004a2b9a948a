// The simulator's report on a USB printer: requests and transfers in plain words.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report.h"
#include "request_words.h"
#include "usb_printer.h"

namespace {

// Feeds hand-made printer descriptions and records to the report functions and compares the text
// exactly, without running a simulated printer. request_words turns one recorded request into a
// phrase, request_lines joins repeats of such phrases, and transfer_words sums up transfer sizes;
// the last two tests read the finished report on a whole printer. The phrase depends on the
// printer as well as on the request: "GET_STRING 2" is a read for `plain` but a refusal for
// `refusing`, a copy with three refusals switched on.
TEST(SimRequestWords, EachRecordedRequestReadsAsWords) {
  sim::UsbPrinterSpec plain;
  plain.serial = "K1W";
  sim::UsbPrinterSpec refusing = plain;
  refusing.serial_unreadable = true;
  refusing.product_unreadable = true;
  refusing.refuse_set_configuration = true;
  const struct {
    // A reference, so the two printers above must outlive the table; as locals declared before it,
    // they do.
    const sim::UsbPrinterSpec& printer;
    std::string request;
    std::string words;
  } cases[] = {
      {plain, "GET_STRING 0", "read the list of languages (string 0)"},
      {plain, "GET_STRING 1", "read the maker's name (string 1)"},
      {plain, "GET_STRING 2", "read the product name (string 2)"},
      {plain, "GET_STRING 3", "read the serial number (string 3)"},
      {plain, "GET_STRING 9", "asked for string 9: refused (stall)"},
      {refusing, "GET_STRING 2", "asked for the product name (string 2): refused (stall)"},
      {refusing, "GET_STRING 3", "asked for the serial number (string 3): refused (stall)"},
      {refusing, "GET_STRING 1", "read the maker's name (string 1)"},
      {plain, "SET_CONFIGURATION 1", "set configuration 1"},
      {refusing, "SET_CONFIGURATION 1", "set configuration 1: refused"},
      {plain, "CLAIM 0", "claimed interface 0"},
      {plain, "RELEASE 0", "released interface 0"},
      {plain, "SET_INTERFACE 0 1", "chose alternate setting 1 of interface 0"},
      {plain, "CLEAR_HALT 0x81", "cleared a stall of endpoint 0x81"},
      {plain, "RESET", "reset the device"},
      {plain, "DETACH 0", "detached the system's driver from interface 0 (there was none)"},
      {plain, "OUT 0x01 94", "wrote 94 bytes to endpoint 0x01"},
      {plain, "OUT 0x01 94 stalled", "tried to write 94 bytes to endpoint 0x01: refused (stall)"},
      {plain, "OUT 0x01 16384 discarded after 5120",
       "tried to write 16384 bytes to endpoint 0x01: took 5120 before tagpush's time limit"},
      {plain, "OUT 0x01 16384 unplugged after 40000",
       "tried to write 16384 bytes to endpoint 0x01: took 40000, then was unplugged"},
      {plain, "IN 0x81", "read from endpoint 0x81"},
      {plain, "SUBMIT 0x02 rejected",
       "sent a transfer to endpoint 0x02, which the printer does not have: rejected"},
      {plain, "CONTROL 40 01 0000 0000 0",
       "sent a control request the printer does not know (type 40, request 01, value 0000, "
       "index 0000, length 0): refused (stall)"},
      {plain, "IOCTL 0x80045505",
       "made a usbfs request the simulator does not know (0x80045505): refused"},
      // A text the report does not know stays as it is.
      {plain, "GET_STRING x", "GET_STRING x"},
      {plain, "NEW_THING 1 2", "NEW_THING 1 2"},
      {plain, "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sim::report::request_words(c.request, c.printer), c.words) << c.request;
  }
}

// Only neighbours are joined. The three reads at the start become one line with a count, while the
// read after the write gets a line of its own, so the order of events stays visible. An empty list
// gives empty text, without even a line break.
TEST(SimRequestWords, RequestsRepeatedBackToBackAreOneLine) {
  sim::UsbPrinterSpec printer;
  EXPECT_EQ(sim::report::request_lines({"IN 0x81", "IN 0x81", "IN 0x81", "OUT 0x01 5", "IN 0x81"},
                                       printer),
            "    read from endpoint 0x81 (3 times)\n"
            "    wrote 5 bytes to endpoint 0x01\n"
            "    read from endpoint 0x81\n");
  EXPECT_EQ(sim::report::request_lines({}, printer), "");
}

// The wording follows the number of transfers and whether their sizes agree. Equal sizes are given
// once with "each", and two or three unequal ones are listed one by one. From four on, neighbours
// of equal size are counted together in their original order: 7, 7, 9, 7 gives runs of 2, 1 and 1,
// and the last 7 does not join the first two.
TEST(SimTransferWords, SaysHowTheBytesWereCut) {
  const struct {
    std::vector<size_t> sizes;
    std::string words;
  } cases[] = {
      {{}, "no transfer"},
      {{94}, "1 transfer of 94 bytes"},
      {{64, 64}, "2 transfers of 64 bytes each"},
      {{64, 30}, "2 transfers, of 64 and 30 bytes"},
      {{64, 30, 2}, "3 transfers, of 64, 30 and 2 bytes"},
      {{1}, "1 transfer of 1 byte"},
      {{5, 4, 3, 2, 1},
       "5 transfers: 1 of 5 bytes, then 1 of 4 bytes, then 1 of 3 bytes, then 1 "
       "of 2 bytes, then 1 of 1 byte"},
      {{65536, 65536, 65536, 10}, "4 transfers: 3 of 65536 bytes, then 1 of 10 bytes"},
      {{7, 7, 9, 7}, "4 transfers: 2 of 7 bytes, then 1 of 9 bytes, then 1 of 7 bytes"},
  };
  for (const auto& c : cases) {
    std::string sizes;
    // These sizes only label a failure, since the expected words alone would not show which input
    // produced them.
    for (size_t size : c.sizes) sizes += std::to_string(size) + " ";
    EXPECT_EQ(sim::report::transfer_words(c.sizes), c.words) << sizes;
  }
}

TEST(SimReport, AUsbPrinterThatGotNothing) {
  sim::UsbPrinterSpec printer;
  printer.product = "P";
  // A printer without a serial number is reported as "none", unquoted, so it can't be mistaken for
  // a serial number that reads "none".
  printer.serial.reset();
  EXPECT_EQ(sim::report::usb_printer(2, printer, {}),
            "USB printer 2: \"P\", serial none, USB id 3a71:6102\n"
            "  received nothing\n"
            "  no request reached it\n");
}

TEST(SimReport, AUsbPrinterThatGotALabelInPieces) {
  sim::UsbPrinterSpec printer;
  printer.product = "P";
  // The line break in the serial number must come out as a backslash and an n; printed raw, it
  // would split the report's heading in two.
  printer.serial = "S\n";
  sim::UsbPrinterRecord record;
  record.received = "^XA\n^XZ\n";
  // The sizes add up to the 8 bytes received but cut them in mid-line: the first 5 bytes are
  // "^XA", its line break and the "^" of the next line. The report still shows the data by line,
  // so the cut appears in the sizes and in the requests, not in the text.
  record.out_transfers = {5, 3};
  record.requests = {"CLAIM 0", "OUT 0x01 5", "OUT 0x01 3", "RELEASE 0"};
  EXPECT_EQ(sim::report::usb_printer(1, printer, record),
            "USB printer 1: \"P\", serial \"S\\n\", USB id 3a71:6102\n"
            "  received 8 bytes in 2 transfers, of 5 and 3 bytes:\n"
            "    ^XA\\n\n"
            "    ^XZ\\n\n"
            "  requests that reached it, in order:\n"
            "    claimed interface 0\n"
            "    wrote 5 bytes to endpoint 0x01\n"
            "    wrote 3 bytes to endpoint 0x01\n"
            "    released interface 0\n");
}

}  // namespace
