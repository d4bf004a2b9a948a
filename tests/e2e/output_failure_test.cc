// A write to standard output that fails ends the run with status 3 and one line on standard
// error, whatever standard output is: a full device, a closed descriptor, or a pipe nobody reads
// (with SIGPIPE ignored or not where tagpush was started).
#include <string>
#include <vector>

#include "usb_e2e_support.h"

namespace e2e {
namespace {

using sim::StandardOutput;

struct OutputCase {
  const char* what;
  StandardOutput standard_output;
  bool sigpipe_ignored;
  const char* system_text;
};

const OutputCase kOutputs[] = {
    {"a full device", StandardOutput::kFull, false, "No space left on device"},
    {"a closed descriptor", StandardOutput::kClosed, false, "Bad file descriptor"},
    {"a broken pipe", StandardOutput::kBrokenPipe, false, "Broken pipe"},
    {"a broken pipe, SIGPIPE ignored", StandardOutput::kBrokenPipe, true, "Broken pipe"},
};

sim::RunResult run_with_output(const OutputCase& output,
                               const std::vector<sim::UsbPrinterSpec>& printers,
                               const std::vector<std::string>& args) {
  std::vector<std::string> argv{TAGPUSH_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  sim::RunOptions options;
  options.standard_output = output.standard_output;
  options.sigpipe_ignored = output.sigpipe_ignored;
  return sim::run(printers, argv, {}, options);
}

std::string failure_line(const OutputCase& output) {
  return std::string("tagpush: cannot write to standard output: ") + output.system_text + "\n";
}

TEST(OutputFailure, TheHelpScreenThatCannotBeWrittenIsAFailure) {
  for (const OutputCase& output : kOutputs) {
    SCOPED_TRACE(output.what);
    sim::RunResult run = run_with_output(output, {}, {"-h"});
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.err, failure_line(output));
  }
}

// The label reached the first printer, but the report says nothing: the run stops there, before
// the second printer, as after any failure that nothing catches.
TEST(OutputFailure, AReportLineThatCannotBeWrittenEndsTheRun) {
  TempFile label("^XA^XZ\n");
  for (const OutputCase& output : kOutputs) {
    SCOPED_TRACE(output.what);
    sim::RunResult run =
        run_with_output(output, {printer("K1"), printer("K2")}, {"-f", label.path()});
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.err, failure_line(output));
    EXPECT_EQ(run.printers[0].received, "^XA^XZ\n");
    EXPECT_EQ(run.printers[1].received, "");
  }
}

TEST(OutputFailure, ARawCommandWhoseReplyCannotBeWrittenIsAFailure) {
  for (const OutputCase& output : {kOutputs[0], kOutputs[3]}) {
    SCOPED_TRACE(output.what);
    sim::UsbPrinterSpec printer_spec = printer("K1");
    printer_spec.replies = {answer({packet("+OK"), zero_length()})};
    sim::RunResult run = run_with_output(output, {printer_spec}, {"-command", "~HS", "500"});
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.err, failure_line(output));
    EXPECT_EQ(run.printers[0].received, "~HS\n");
  }
}

}  // namespace
}  // namespace e2e
