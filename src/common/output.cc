#include "common/output.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "common/system_text.h"

namespace tagpush {
namespace {

bool standard_output_closed = false;

[[noreturn]] void fail(int error) {
  throw OutputFailure("cannot write to standard output: " + system_text(error));
}

}  // namespace

void write_output(std::string_view text) {
  if (standard_output_closed) fail(EBADF);
  errno = 0;
  bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // The flush is where a buffered write meets the descriptor: a full disk or a closed pipe
  // shows only there.
  if (!written || std::fflush(stdout) != 0 || std::ferror(stdout)) fail(errno != 0 ? errno : EIO);
}

void report(std::string_view line) {
  std::string text(line);
  text += '\n';
  write_output(text);
}

void write_error(std::string_view text) {
  (void)std::fwrite(text.data(), 1, text.size(), stderr);
  (void)std::fflush(stderr);
}

void note_standard_output_closed() {
  standard_output_closed = true;
}

}  // namespace tagpush
