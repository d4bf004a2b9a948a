// A printer whose device node the user may not open (no udev rule): the failure text says how the
// rule that comes with tagpush grants access, at the desktop and to services through the group lp.
// A printer that another program holds: the failure text names the usual holders.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "usb_e2e_support.h"

namespace e2e {
namespace {

// Root opens any file, so as root tagpush runs without the capabilities that let it (setpriv
// drops them from the bounding set, which the exec of tagpush keeps).
sim::RunResult tagpush_without_root_access(const std::vector<sim::UsbPrinterSpec>& printers,
                                           const std::vector<std::string>& args) {
  std::vector<std::string> argv;
  if (::geteuid() == 0) {
    argv = {"setpriv", "--bounding-set", "-dac_override,-dac_read_search", "--"};
  }
  std::vector<std::string> command = tagpush_command();
  argv.insert(argv.end(), command.begin(), command.end());
  argv.insert(argv.end(), args.begin(), args.end());
  return sim::run(printers, argv);
}

TEST(UsbAccess, AccessDeniedSaysHowToInstallTheUdevRule) {
  TempFile label("^XA^XZ\n");
  sim::UsbPrinterSpec locked = printer("K1");
  locked.refuse_open = true;
  const std::vector<std::vector<std::string>> command_lines = {
      {"-f", label.path()},
      {"-command", "~HS", "100"},
  };
  for (const std::vector<std::string>& args : command_lines) {
    SCOPED_TRACE(args[0]);
    sim::RunResult run = tagpush_without_root_access({locked}, args);
    // The failure line needs the product name, which cannot be read either: the failure ends
    // the run, with its text on standard error.
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("tagpush: cannot open the device: Access denied (insufficient "
                            "permissions); the udev rule 70-tagpush.rules, installed with tagpush",
                            0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find("udevadm control --reload"), std::string::npos) << run.err;
    // Both ways in: the desktop session, and the group for services and SSH sessions.
    EXPECT_NE(run.err.find("desktop session"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("group lp for services, cron and SSH sessions (usermod -aG lp USER, "
                           "then log in again)"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.printers[0].received, "");
    EXPECT_FALSE(touched_beyond_discovery(run.printers[0]));
  }
}

struct BusyCase {
  const char* what;
  bool refuse_set_configuration;
  bool refuse_claim;
  const char* step;
};

TEST(UsbAccess, ABusyPrinterSaysWhatUsuallyHoldsItAndTheNextIsServed) {
  TempFile label("^XA^XZ\n");
  const BusyCase cases[] = {
      {"configuration refused", true, false, "cannot set the configuration"},
      {"claim refused", false, true, "cannot claim interface 0"},
  };
  const std::string hint =
      ": Resource busy; another program holds the printer, usually the kernel's usblp driver "
      "(sudo modprobe -r usblp), CUPS's USB backend printing to a queue of this printer (cancel "
      "its jobs or stop cups) or ipp-usb (sudo systemctl stop ipp-usb)";
  for (const BusyCase& c : cases) {
    SCOPED_TRACE(c.what);
    sim::UsbPrinterSpec held = printer("K1", "Held");
    held.refuse_set_configuration = c.refuse_set_configuration;
    held.refuse_claim = c.refuse_claim;
    sim::RunResult file_run = tagpush({held, printer("K2", "Free")}, {"-f", label.path()});
    EXPECT_EQ(file_run.exit_status, 1);
    EXPECT_EQ(file_run.out, "Failed to send to Held: " + std::string(c.step) + hint +
                                "\nSent 7 bytes to printer: Free, Serial=K2\n");
    EXPECT_EQ(file_run.err, "");
    EXPECT_EQ(file_run.printers[0].received, "");
    EXPECT_EQ(file_run.printers[1].received, "^XA^XZ\n");
    // The raw-command mode stops at the failing printer, with the same failure line.
    sim::RunResult command_run = tagpush({held}, {"-command", "~HS", "100"});
    EXPECT_EQ(command_run.exit_status, 1);
    EXPECT_EQ(command_run.out, "Failed to send to Held: " + std::string(c.step) + hint + "\n");
    EXPECT_EQ(command_run.printers[0].received, "");
  }
}

}  // namespace
}  // namespace e2e
