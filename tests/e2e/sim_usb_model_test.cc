// The simulated USB printer's own logic: descriptors, reply scheduling and records, driven
// directly with a made-up clock.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "usb_descriptors.h"
#include "usb_printer_model.h"

namespace {

using sim::ReplyStep;
using sim::UsbPrinterModel;
using Kind = UsbPrinterModel::InResult::Kind;
using std::chrono::milliseconds;

// The clock's epoch. The tests pass times relative to it instead of sleeping, so their results do
// not depend on how fast the machine is.
const UsbPrinterModel::Clock::time_point t0{};

ReplyStep packet(std::string data) {
  return {ReplyStep::Kind::kPacket, std::move(data), 0};
}
// The only step that uses the milliseconds; the other helpers leave them at 0.
ReplyStep gap(int ms) {
  return {ReplyStep::Kind::kGap, "", ms};
}
ReplyStep zero_length() {
  return {ReplyStep::Kind::kZeroLength, "", 0};
}
ReplyStep read_error() {
  return {ReplyStep::Kind::kReadError, "", 0};
}

/// Reads at `now` with room for `capacity` bytes; "<pending>" / "<error>" / the data.
std::string read(UsbPrinterModel& model, UsbPrinterModel::Clock::time_point now,
                 size_t capacity = 512) {
  // Brackets around data keep a zero-length packet, "[]", apart from "<pending>", which means that
  // nothing is due yet.
  UsbPrinterModel::InResult in = model.poll_read(capacity, now);
  if (in.kind == Kind::kPending) return "<pending>";
  if (in.kind == Kind::kError) return "<error>";
  return "[" + in.data + "]";
}

// Both rules fit "WIFI GETIP", since an empty trigger fits everything, yet the reply must be "ip".
// The catch-all therefore stands after the specific rule.
TEST(SimUsbModel, ARuleAnswersOnceTheCommandIsCompleteAndHoldsItsTrigger) {
  sim::UsbPrinterSpec printer_spec;
  printer_spec.replies = {{"GETIP", {packet("ip")}}, {"", {packet("other")}}};
  UsbPrinterModel model(printer_spec);
  model.write(0x01, "WIFI GE", t0);
  EXPECT_EQ(read(model, t0), "<pending>");  // no line feed yet
  model.write(0x01, "TIP\n", t0);           // the trigger spans two transfers
  EXPECT_EQ(read(model, t0), "[ip]");
  EXPECT_EQ(read(model, t0), "<pending>");  // silence after the last step
  model.write(0x01, "WIFI SCAN\n", t0);     // the empty trigger takes anything else
  EXPECT_EQ(read(model, t0), "[other]");
}

// A complete line that fits no rule causes no reply and does not block the command after it.
TEST(SimUsbModel, WithoutAFittingRuleTheBytesWaitForMore) {
  sim::UsbPrinterSpec printer_spec;
  printer_spec.replies = {{"GETIP", {packet("ip")}}};
  UsbPrinterModel model(printer_spec);
  model.write(0x01, "^XA^XZ\n", t0);
  EXPECT_FALSE(model.reply_pending());
  model.write(0x01, "WIFI GETIP\n", t0);
  EXPECT_EQ(read(model, t0), "[ip]");
}

// Due times are chained: "a" is due at 10 ms but is read at 100 ms, so "b" is due at 100 + 30 =
// 130 ms and not at 40 ms. The polls at 129 and 130 ms pin down that edge.
TEST(SimUsbModel, GapsCountFromThePieceBefore) {
  sim::UsbPrinterSpec printer_spec;
  printer_spec.replies = {{"", {gap(10), packet("a"), gap(30), packet("b"), zero_length()}}};
  UsbPrinterModel model(printer_spec);
  model.write(0x01, "X\n", t0);
  EXPECT_EQ(read(model, t0 + milliseconds(9)), "<pending>");
  // "a" is read late; the gap before "b" runs from that moment, not from when "a" was due.
  EXPECT_EQ(read(model, t0 + milliseconds(100)), "[a]");
  EXPECT_EQ(read(model, t0 + milliseconds(129)), "<pending>");
  EXPECT_EQ(read(model, t0 + milliseconds(130)), "[b]");
  EXPECT_EQ(read(model, t0 + milliseconds(130)), "[]");  // zero-length packet
  // The zero-length packet was the last step, so reading it finishes the reply.
  EXPECT_FALSE(model.reply_pending());
}

// Ten bytes at a packet size of 4 form the packets 0123, 4567 and 89. A read returns bytes of one
// packet at most, whatever room it has.
TEST(SimUsbModel, LongDataIsSplitAtThePacketSizeAndAtTheReadersRoom) {
  sim::UsbPrinterSpec printer_spec;
  printer_spec.max_packet_size = 4;
  printer_spec.replies = {{"", {packet("0123456789"), read_error()}}};
  UsbPrinterModel model(printer_spec);
  model.write(0x01, "X\n", t0);
  EXPECT_EQ(read(model, t0), "[0123]");
  EXPECT_EQ(read(model, t0, 3), "[456]");  // a smaller read gets part of a packet ...
  // There is room for 3 bytes, but just one is left of the packet 4567, and the read does not go
  // on into 89.
  EXPECT_EQ(read(model, t0, 3), "[7]");    // ... and the next read the rest of it
  EXPECT_EQ(read(model, t0), "[89]");
  // The error is a step of its own, delivered after the data before it has been read in full.
  EXPECT_EQ(read(model, t0), "<error>");
}

// The record keeps the bytes as one stream and the transfer sizes apart, so a test can check what
// was sent separately from how it was cut up. The line feed counts: "de\n" is 3 bytes.
TEST(SimUsbModel, RecordsRequestsBytesAndTransfers) {
  sim::UsbPrinterSpec printer_spec;
  UsbPrinterModel model(printer_spec);
  EXPECT_TRUE(model.set_configuration(1));
  EXPECT_TRUE(model.get_string(sim::kSerialIndex).has_value());
  model.write(0x01, "abc", t0);
  model.write(0x01, "de\n", t0);
  // Announcing a read logs the IN request; the test needs no poll_read for that.
  model.start_read(0x81);
  EXPECT_EQ(model.record().received, "abcde\n");
  EXPECT_EQ(model.record().out_transfers, (std::vector<size_t>{3, 3}));
  EXPECT_EQ(model.record().requests,
            (std::vector<std::string>{"SET_CONFIGURATION 1", "GET_STRING 3", "OUT 0x01 3",
                                      "OUT 0x01 3", "IN 0x81"}));
}

// A refused write leaves no bytes, no transfer size and no reply, even though its text would
// complete a command that the empty trigger fits. Only the request log shows the attempt, with the
// size that was offered.
TEST(SimUsbModel, RefusalsTakeNothing) {
  sim::UsbPrinterSpec printer_spec;
  printer_spec.refuse_write = true;
  printer_spec.refuse_set_configuration = true;
  printer_spec.replies = {{"", {packet("never")}}};
  UsbPrinterModel model(printer_spec);
  EXPECT_FALSE(model.set_configuration(1));
  EXPECT_FALSE(model.write(0x01, "X\n", t0));
  EXPECT_EQ(model.record().received, "");
  EXPECT_TRUE(model.record().out_transfers.empty());
  EXPECT_FALSE(model.reply_pending());
  EXPECT_EQ(model.record().requests.back(), "OUT 0x01 2 stalled");
}

struct OutCase {
  const char* what;
  // Bytes a second; 0 takes everything at once.
  uint64_t rate;
  // Limit and unplug point both count from the printer's first byte, not from the start of the
  // transfer.
  std::optional<uint64_t> limit;
  std::optional<uint64_t> unplug_after;
  size_t received_before;  // bytes the printer took in earlier transfers
  size_t size;             // of the transfer
  int waited_ms;
  size_t taken;
  bool unplugs;
};

// What is due is rate times wait, cut to whole packets of 64 unless it covers the rest of the
// transfer: 1000 bytes due of 5000 gives 15 packets, 960 bytes. The limit and the unplug point cap
// that by what is left of them: a limit of 300 with 100 already received leaves 200. An unplug
// point takes effect only once reached: 128 bytes after 130 ms fall short of 200, while a full
// second passes it and stops at exactly 200.
TEST(SimUsbModel, OutProgressFollowsRateLimitAndUnplug) {
  const OutCase cases[] = {
      {"taken at once", 0, {}, {}, 0, 5000, 0, 5000, false},
      {"slow: whole packets of what is due", 1000, {}, {}, 0, 5000, 1000, 960, false},
      {"slow: the whole transfer once due", 1000, {}, {}, 0, 500, 1000, 500, false},
      {"slow: a short tail is taken with the rest", 1000, {}, {}, 0, 1000, 1000, 1000, false},
      {"slow: nothing before a packet is due", 1000, {}, {}, 0, 5000, 50, 0, false},
      {"limit: up to it", 0, 300, {}, 100, 5000, 0, 200, false},
      {"limit: nothing past it", 0, 300, {}, 300, 5000, 9000, 0, false},
      {"limit and rate: the smaller", 1000, 150, {}, 0, 5000, 1000, 150, false},
      {"unplug: inside the transfer", 0, {}, 250, 100, 5000, 0, 150, true},
      {"unplug: on its last byte", 0, {}, 600, 100, 500, 0, 500, true},
      {"unplug: beyond the transfer", 0, {}, 601, 100, 500, 0, 500, false},
      {"unplug: only once its bytes are due", 1000, {}, 200, 0, 5000, 130, 128, false},
      {"unplug: slow, on the way", 1000, {}, 200, 0, 5000, 1000, 200, true},
  };
  for (const OutCase& c : cases) {
    SCOPED_TRACE(c.what);
    sim::UsbPrinterSpec printer_spec;
    printer_spec.max_packet_size = 64;
    printer_spec.out_rate = c.rate;
    printer_spec.out_limit = c.limit;
    printer_spec.unplug_after = c.unplug_after;
    UsbPrinterModel model(printer_spec);
    // Earlier bytes go through write so that the model counts them itself; limit and unplug point
    // are measured against that count.
    if (c.received_before > 0) model.write(0x01, std::string(c.received_before, 'x'), t0);
    UsbPrinterModel::OutProgress progress = model.out_progress(c.size, milliseconds(c.waited_ms));
    EXPECT_EQ(progress.taken, c.taken);
    EXPECT_EQ(progress.unplugs, c.unplugs);
  }
}

// A printer slower than a packet per transfer: what each transfer waited adds up, so that it
// takes a packet once the time of the transfers together is worth one, carries the rest of that
// time over, and takes a short tail when its bytes are due.
TEST(SimUsbModel, ASlowRateAccruesOverTheTransfers) {
  sim::UsbPrinterSpec printer_spec;
  printer_spec.max_packet_size = 64;
  printer_spec.out_rate = 100;  // bytes a second: 50 in a transfer of 500 ms
  UsbPrinterModel model(printer_spec);
  using End = UsbPrinterModel::OutEnd;
  struct Step {
    size_t size;    // of the transfer
    int waited_ms;  // when it ends
    size_t taken;   // what it brought by then
  };
  const Step steps[] = {
      {4096, 500, 0},   // 50 bytes' worth: less than a packet
      {4096, 500, 64},  // 100: a packet, 36 over
      {4096, 270, 0},   // 36 + 27: still less than the next packet
      {4096, 300, 64},  // 36 + 27 + 30: a packet, 29 over
      {40, 100, 0},     // 29 + 10: not yet the 40-byte tail
      {40, 20, 40},     // 29 + 10 + 2: the whole tail
  };
  size_t received = 0;
  // out_progress only answers what a wait would bring, and end_write books it. If asking also
  // consumed the time, the second step would see 150 bytes' worth instead of 100 and take two
  // packets.
  for (const Step& step : steps) {
    SCOPED_TRACE(received);
    UsbPrinterModel::OutProgress progress =
        model.out_progress(step.size, milliseconds(step.waited_ms));
    EXPECT_EQ(progress.taken, step.taken);
    const std::string bytes(progress.taken, 'x');
    // The same wait must be passed here as was asked about above, because this call carries the
    // unused time over to the next transfer. A transfer that did not get all its bytes counts as
    // discarded, yet what it took stays with the printer.
    model.end_write(0x01, step.size, bytes,
                    bytes.size() == step.size ? End::kWhole : End::kDiscarded, t0,
                    milliseconds(step.waited_ms));
    received += progress.taken;
  }
  // The two full packets and the 40-byte tail; the three transfers that brought nothing add
  // nothing.
  EXPECT_EQ(model.record().received.size(), 64u * 2 + 40u);
}

// A transfer cut short still delivers the bytes it brought: "abc" from the discarded one and
// "de\n" from the whole one join into one command, which makes the reply due. The transfer that
// brought nothing is recorded too, with size 0.
TEST(SimUsbModel, EndedOutTransfersAreRecordedWithWhatTheyBrought) {
  sim::UsbPrinterSpec printer_spec;
  printer_spec.replies = {{"", {packet("ok")}}};
  UsbPrinterModel model(printer_spec);
  using End = UsbPrinterModel::OutEnd;
  model.end_write(0x01, 4096, "abc", End::kDiscarded, t0, milliseconds(0));
  model.end_write(0x01, 4093, "", End::kDiscarded, t0, milliseconds(0));
  model.end_write(0x01, 4093, "de\n", End::kWhole, t0,
                  milliseconds(0));  // completes a command: a reply is due
  EXPECT_TRUE(model.reply_pending());
  EXPECT_FALSE(model.unplugged());
  // This ending is what marks the printer as unplugged; the two bytes that arrived before it are
  // kept.
  model.end_write(0x01, 100, "fg", End::kUnplugged, t0, milliseconds(0));
  EXPECT_TRUE(model.unplugged());
  EXPECT_EQ(model.record().received, "abcde\nfg");
  EXPECT_EQ(model.record().out_transfers, (std::vector<size_t>{3, 0, 3, 2}));
  // The log gives the size asked for and, unless the transfer was whole, how it ended and after
  // how many bytes. out_transfers above holds the sizes that arrived.
  EXPECT_EQ(model.record().requests,
            (std::vector<std::string>{"OUT 0x01 4096 discarded after 3",
                                      "OUT 0x01 4093 discarded after 0", "OUT 0x01 4093",
                                      "OUT 0x01 100 unplugged after 2"}));
}

TEST(SimUsbDescriptors, StringsAreUtf16LeOrRawOrAStall) {
  sim::UsbPrinterSpec printer_spec;
  printer_spec.product = "Drucker \xC3\xBC \xF0\x9F\x96\xA8";  // ü and U+1F5A8 (a surrogate pair)
  // Code units 0x0041 and 0xD800. The second is half of a surrogate pair, which valid UTF-8 cannot
  // express, so it has to be given as raw bytes.
  printer_spec.serial_descriptor = std::string("A\0\0\xD8", 4);
  // Index 0 is the list of languages, not a text: total length 4, type 3, then 0x0409 with its low
  // byte first.
  EXPECT_EQ(sim::descriptors::string_descriptor(printer_spec, 0),
            std::string("\x04\x03\x09\x04", 4));
  // Twelve UTF-16 units, two of them for the surrogate pair, take 24 bytes; the two header bytes
  // make 26, or 0x1A. The literal is split after \x03 because the D that follows is a hexadecimal
  // digit and would be read as part of the escape.
  EXPECT_EQ(sim::descriptors::string_descriptor(printer_spec, sim::kProductIndex),
            std::string("\x1A\x03"
                        "D\0r\0u\0c\0k\0e\0r\0 \0\xFC\0 \0\x3D\xD8\xA8\xDD",
                        26));
  // The raw bytes replace the serial text but still get the length and type header, so 4 bytes
  // become 6.
  EXPECT_EQ(sim::descriptors::string_descriptor(printer_spec, sim::kSerialIndex),
            std::string("\x06\x03"
                        "A\0\0\xD8",
                        6));
  // An index without a string yields no value, the same result as for a string marked unreadable.
  EXPECT_FALSE(sim::descriptors::string_descriptor(printer_spec, 9).has_value());
  // The raw serial bytes are still set at this point, so the flag has to win over them.
  printer_spec.serial_unreadable = true;
  printer_spec.product_unreadable = true;
  EXPECT_FALSE(sim::descriptors::string_descriptor(printer_spec, sim::kSerialIndex).has_value());
  EXPECT_FALSE(sim::descriptors::string_descriptor(printer_spec, sim::kProductIndex).has_value());
  printer_spec.languages = {0x0407, 0x0409};
  EXPECT_EQ(sim::descriptors::string_descriptor(printer_spec, 0),
            std::string("\x06\x03\x07\x04\x09\x04", 6));
  // An empty list is still a valid answer: the bare header with length 2, not a stall.
  printer_spec.languages.clear();
  EXPECT_EQ(sim::descriptors::string_descriptor(printer_spec, 0), std::string("\x02\x03", 2));
}

TEST(SimUsbDescriptors, TheDeviceNamesItsSerialOnlyWhenItHasOne) {
  sim::UsbPrinterSpec printer_spec;
  printer_spec.vendor_id = 0x3A71;
  printer_spec.product_id = 0x6131;
  std::string bytes = sim::descriptors::device_and_configuration(printer_spec);
  // Offset 8 of the device descriptor, low byte first: 0x3A71 is sent as 71 3A.
  EXPECT_EQ(bytes.substr(8, 4), std::string("\x71\x3A\x31\x61", 4));  // idVendor, idProduct
  EXPECT_EQ(bytes[16], sim::kSerialIndex);
  printer_spec.serial.reset();
  // Byte 16 is the index of the serial string, and 0 there tells the host that the device has
  // none. The string lookup below must agree with it.
  EXPECT_EQ(sim::descriptors::device_and_configuration(printer_spec)[16], 0);
  EXPECT_FALSE(sim::descriptors::string_descriptor(printer_spec, sim::kSerialIndex).has_value());
}

TEST(SimUsbDescriptors, EndpointLayouts) {
  const struct {
    sim::EndpointLayout layout;
    // Bit 7 of an address marks the IN direction, so 0x81 is IN and 0x01 is OUT. Attribute 2 is
    // bulk and 3 is interrupt.
    std::string endpoints;  // bEndpointAddress and bmAttributes of each, in order
  } cases[] = {
      {sim::EndpointLayout::kOutThenIn, std::string("\x01\x02\x81\x02", 4)},
      {sim::EndpointLayout::kInThenOut, std::string("\x81\x02\x01\x02", 4)},
      {sim::EndpointLayout::kNoIn, std::string("\x01\x02", 2)},
      {sim::EndpointLayout::kNoOut, std::string("\x81\x02", 2)},
      {sim::EndpointLayout::kInterrupt, std::string("\x01\x03\x81\x03", 4)},
  };
  for (const auto& c : cases) {
    sim::UsbPrinterSpec printer_spec;
    printer_spec.layout = c.layout;
    printer_spec.max_packet_size = 512;
    std::string bytes = sim::descriptors::device_and_configuration(printer_spec);
    // Where the interface descriptor starts: after 18 bytes of device descriptor and 9 of
    // configuration descriptor.
    const size_t interface = 18 + 9;
    // The expected text has two bytes per endpoint and a descriptor has seven, so two endpoints
    // give 7 * 4 / 2 = 14 and a total of 27 + 9 + 14 = 50.
    ASSERT_EQ(bytes.size(), interface + 9 + 7 * c.endpoints.size() / 2);
    // The total covers everything after the device descriptor, 32 bytes for two endpoints. It fits
    // in the low byte, so that is the one compared.
    EXPECT_EQ(static_cast<unsigned char>(bytes[18 + 2]), bytes.size() - 18);  // wTotalLength
    EXPECT_EQ(bytes[interface + 4], static_cast<char>(c.endpoints.size() / 2));
    EXPECT_EQ(bytes[interface + 5], 7);  // printer class
    std::string found;
    // Steps over the 7-byte endpoint descriptors, which follow the 9-byte interface descriptor,
    // and collects address and attributes in the order sent. That order is what tells kOutThenIn
    // from kInThenOut.
    for (size_t at = interface + 9; at < bytes.size(); at += 7) {
      found += bytes.substr(at + 2, 2);
      EXPECT_EQ(bytes.substr(at + 4, 2), std::string("\x00\x02", 2));  // wMaxPacketSize 512
    }
    EXPECT_EQ(found, c.endpoints);
  }
}

}  // namespace
