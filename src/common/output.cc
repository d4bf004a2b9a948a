#include "common/output.h"

#include <cstdio>

namespace tagpush {

void report(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace tagpush
