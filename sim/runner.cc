#include "runner.h"

#include "child_process.h"
#include "usb_testbed.h"

namespace sim {
namespace {

constexpr const char* kPreload = "libumockdev-preload.so.0";

/// The child's environment: this process's, the caller's overrides, and what puts it in the
/// testbed. Preloads named already stay first (a sanitizer runtime must come before umockdev's).
std::map<std::string, std::string> testbed_environment(
    const std::map<std::string, std::string>& overrides, const std::string& root_dir) {
  std::map<std::string, std::string> env = environment_with(overrides);
  std::string& preload = env["LD_PRELOAD"];
  preload = preload.empty() ? kPreload : preload + ":" + kPreload;
  env["UMOCKDEV_DIR"] = root_dir;
  // An AddressSanitizer runtime would refuse to start behind the umockdev preload.
  std::string& asan = env["ASAN_OPTIONS"];
  if (asan.find("verify_asan_link_order") == std::string::npos) {
    asan = asan.empty() ? "verify_asan_link_order=0" : asan + ":verify_asan_link_order=0";
  }
  return env;
}

}  // namespace

RunResult run(const std::vector<UsbPrinterSpec>& printers, const std::vector<std::string>& argv,
              const std::map<std::string, std::string>& env) {
  return run(printers, argv, env, RunOptions{});
}

RunResult run(const std::vector<UsbPrinterSpec>& printers, const std::vector<std::string>& argv,
              const std::map<std::string, std::string>& env, const RunOptions& options) {
  UsbTestbed testbed(printers);
  ChildOptions child;
  child.capture = !options.pass_output;
  child.time_limit = options.time_limit;
  child.standard_output = options.standard_output;
  child.sigpipe_ignored = options.sigpipe_ignored;
  child.lowered_priority = options.lowered_priority;
  ChildResult ended = run_child(argv, testbed_environment(env, testbed.root_dir()), child);
  RunResult result;
  result.exit_status = ended.exit_status;
  result.signal = ended.signal;
  result.max_rss_kib = ended.max_rss_kib;
  result.out = std::move(ended.out);
  result.err = std::move(ended.err);
  result.printers = testbed.records();
  return result;
}

}  // namespace sim
