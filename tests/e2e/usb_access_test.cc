// A printer whose device node the user may not open (no udev rule): the failure text says how the
// rule that comes with tagpush grants access.
#include <unistd.h>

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
    EXPECT_EQ(run.printers[0].received, "");
    EXPECT_FALSE(touched_beyond_discovery(run.printers[0]));
  }
}

}  // namespace
}  // namespace e2e
