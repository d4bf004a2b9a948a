// The entry point: parse, dispatch, and turn a failure that nothing caught into status 3 (a failed
// write to standard output among them).
#include <exception>
#include <string>
#include <variant>
#include <vector>

#include "cli/dispatch.h"
#include "cli/help.h"
#include "cli/options.h"
#include "cli/parser.h"
#include "common/exit_status.h"
#include "common/output.h"
#include "common/standard_streams.h"

namespace {

// Help goes to standard output and counts as success, while a refusal goes to standard error with
// the usage line first.
int run(const std::vector<std::string>& words) {
  using namespace tagpush::cli;
  ParseResult parsed = parse(words);
  if (std::holds_alternative<HelpRequested>(parsed)) {
    tagpush::write_output(help_screen());
    return tagpush::exit_status::kDone;
  }
  if (const auto* refusal = std::get_if<Refusal>(&parsed)) {
    tagpush::write_error(usage_line() + "\n" + std::string(kProgramName) +
                         ": error: " + refusal->message + "\n");
    return tagpush::exit_status::kRefused;
  }
  // Both other outcomes have returned by now; if the result held anything but Args, std::get would
  // throw and main would report it.
  return dispatch(std::get<Args>(parsed));
}

}  // namespace

int main(int argc, char** argv) {
  tagpush::prepare_standard_streams();
  try {
    // Skips the program name. The words are copied inside the try block, so a failed allocation
    // here also ends in kUncaughtFailure.
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& failure) {
    tagpush::write_error("tagpush: " + std::string(failure.what()) + "\n");
  } catch (...) {
    tagpush::write_error("tagpush: unknown failure\n");
  }
  return tagpush::exit_status::kUncaughtFailure;
}
