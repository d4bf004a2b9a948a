// Which USB devices become printers: vendor and product identifiers, and the --serial filter.
#include <optional>
#include <string>
#include <vector>

#include "usb_e2e_support.h"

namespace e2e {
namespace {

using Words = std::vector<std::string>;

// A serial of std::nullopt stands for a printer with no serial string at all, which the tests keep
// apart from one whose serial is the empty string. Fields not set here keep the spec's defaults,
// vendor and product identifiers included.
sim::UsbPrinterSpec named(const std::string& product, std::optional<std::string> serial) {
  sim::UsbPrinterSpec printer_spec;
  printer_spec.product = product;
  printer_spec.serial = std::move(serial);
  return printer_spec;
}

// Carries a serial as well as the unreadable flag, so that a filter can name K-HIDDEN and the test
// can show that even this does not select the printer.
sim::UsbPrinterSpec unreadable(const std::string& product) {
  sim::UsbPrinterSpec printer_spec = named(product, "K-HIDDEN");
  printer_spec.serial_unreadable = true;
  return printer_spec;
}

// Takes raw descriptor bytes, not text. USB strings are UTF-16, two bytes a unit, so the
// three-byte case below ends in half a unit. Callers must give std::string the length, or the text
// would end at the first zero byte.
sim::UsbPrinterSpec malformed(const std::string& product, std::string bstring) {
  sim::UsbPrinterSpec printer_spec = named(product, std::nullopt);
  printer_spec.serial_descriptor = std::move(bstring);
  return printer_spec;
}

// The entries of served pair with those of printers by position, so both lists must have the same
// length.
struct FilterCase {
  const char* what;
  std::vector<sim::UsbPrinterSpec> printers;
  Words filter;              // empty: no --serial at all
  std::vector<bool> served;  // which printers got the label, in the order given
};

// The label goes to every kept printer, so what each received shows the printer list.
TEST(UsbDiscovery, SerialFilter) {
  TempFile label("^XA^XZ\n");
  // Product names are searched for as substrings of the output, so none may occur inside another
  // or in the fixed wording of a report or failure line.
  const std::string a = "Alpha", b = "Bravo";
  const FilterCase cases[] = {
      {"no filter keeps all", {named(a, "K1"), named(b, "K2")}, {}, {true, true}},
      {"exact match", {named(a, "K1"), named(b, "K2")}, {"K2"}, {false, true}},
      {"case counts", {named(a, "ABC"), named(b, "abc")}, {"abc"}, {false, true}},
      {"no trimming of the filter", {named(a, "ABC"), named(b, "ABC ")}, {"ABC "}, {false, true}},
      {"no partial match", {named(a, "K12"), named(b, "K1")}, {"K1"}, {false, true}},
      {"same serial twice", {named(a, "K1"), named(b, "K1")}, {"K1"}, {true, true}},
      {"filter order and repeats change nothing",
       {named(a, "K1"), named(b, "K2"), named("Charlie", "K3")},
       {"K3", "K1", "K3", "NONE"},
       {true, false, true}},
      {"unreadable serial kept without a filter",
       {unreadable(a), named(b, "K2")},
       {},
       {true, true}},
      {"unreadable serial dropped by a filter",
       {unreadable(a), named(b, "K2")},
       {"K2", "K-HIDDEN"},
       {false, true}},
      {"malformed serial dropped by a filter",
       {malformed(a, std::string("K\0"
                                 "1",
                                 3)),
        malformed(b, std::string("\x3D\xD8", 2)), named("Charlie", "K3")},
       {"K1", "K3", ""},
       {false, false, true}},
      {"no serial string dropped even by an empty filter",
       {named(a, std::nullopt), named(b, "")},
       {""},
       {false, true}},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.what);
    Words args{"-f", label.path()};
    // A filter of one empty word still has size one, so --serial is passed with an empty argument;
    // only a list without words leaves the option out.
    if (!c.filter.empty()) {
      args.push_back("--serial");
      // One --serial takes all the words that follow: {"K3", "K1"} gives -f PATH --serial K3 K1.
      args.insert(args.end(), c.filter.begin(), c.filter.end());
    }
    sim::RunResult run = tagpush(c.printers, args);
    // Stops the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(run.printers.size(), c.served.size());
    for (std::size_t i = 0; i < c.served.size(); ++i) {
      SCOPED_TRACE(c.printers[i].product);
      EXPECT_EQ(run.printers[i].received, c.served[i] ? "^XA^XZ\n" : "");
      // A kept printer gets a report line or a failure line, both naming it.
      EXPECT_EQ(run.out.find(c.printers[i].product) != std::string::npos, c.served[i]) << run.out;
    }
    // Holds for the unreadable serial too: that printer's failure line goes to standard output.
    // The exit status differs between cases, so it is not compared here.
    EXPECT_EQ(run.err, "");
  }
}

// The dropped printer sits between two that share a serial, so the exact output shows both the
// order and that Other gets no line. Here --serial comes first, and -f must end its list of words.
TEST(UsbDiscovery, ReportsTheFilteredPrintersInEnumerationOrder) {
  TempFile label("x\n");
  sim::RunResult run = tagpush({named("First", "S"), named("Other", "T"), named("Second", "S")},
                               {"--serial", "S", "-f", label.path()});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out,
            "Sent 2 bytes to printer: First, Serial=S\n"
            "Sent 2 bytes to printer: Second, Serial=S\n");
}

TEST(UsbDiscovery, OtherVendorsAndProductsAreNotReadAtAll) {
  TempFile label("x\n");
  sim::UsbPrinterSpec foreign_product = named("Foreign", "K1");
  // Only the product identifier differs from the defaults here, and only the vendor identifier in
  // the next printer, so each check is tested alone.
  foreign_product.product_id = 0x6103;
  sim::UsbPrinterSpec foreign_vendor = named("Stranger", "K1");
  foreign_vendor.vendor_id = 0x3A72;
  sim::RunResult run =
      tagpush({foreign_product, foreign_vendor, named("Ours", "K1")}, {"-f", label.path()});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "Sent 2 bytes to printer: Ours, Serial=K1\n");
  // An empty request list is stricter than an absent label: not even a product name or serial
  // string was asked for.
  EXPECT_TRUE(run.printers[0].requests.empty());
  EXPECT_TRUE(run.printers[1].requests.empty());

  sim::RunResult alone = tagpush({foreign_product}, {"-f", label.path()});
  EXPECT_EQ(alone.exit_status, 1);
  EXPECT_EQ(alone.out, "No matching printer found.\n");
  EXPECT_TRUE(alone.printers[0].requests.empty());
}

TEST(UsbDiscovery, EveryPrinterModelIsFound) {
  std::vector<sim::UsbPrinterSpec> printers;
  for (uint16_t product : {0x6102, 0x6114, 0x5E20, 0x6131, 0x4A07}) {
    sim::UsbPrinterSpec printer_spec =
        named("P" + std::to_string(product), "K" + std::to_string(product));
    printer_spec.product_id = product;
    printers.push_back(printer_spec);
  }
  TempFile label("x\n");
  sim::RunResult run = tagpush(printers, {"-f", label.path()});
  EXPECT_EQ(run.exit_status, 0);
  for (const sim::UsbPrinterRecord& record : run.printers) EXPECT_EQ(record.received, "x\n");
}

TEST(UsbDiscovery, PrinterWithoutSerialStringReportsAnEmptySerial) {
  TempFile label("x\n");
  sim::RunResult run = tagpush({named("Bare", std::nullopt)}, {"-f", label.path()});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "Sent 2 bytes to printer: Bare, Serial=\n");
  // The count goes by prefix, so zero rules out every request whose text starts this way; the
  // empty serial in the report comes without a read at that index.
  EXPECT_EQ(count_requests(run.printers[0], "GET_STRING " + std::to_string(sim::kSerialIndex)), 0u);
}

}  // namespace
}  // namespace e2e
