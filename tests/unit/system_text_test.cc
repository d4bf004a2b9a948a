#include "common/system_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace tagpush {
namespace {

TEST(SystemText, EveryErrorNumberReadsAsTheSystemDescribesIt) {
  // std::strerror is the reference here, asked from this one thread only.
  for (int error = 0; error < 200; ++error) {
    EXPECT_EQ(system_text(error), std::string(std::strerror(error))) << error;
  }
  EXPECT_EQ(system_text(ECONNRESET), "Connection reset by peer");
}

TEST(SystemText, BothFormsOfTheCLibraryGiveTheText) {
  // The GNU form returns the text; the XSI form returns 0 and fills the buffer, or a failure for
  // a number it does not know, which still names the number.
  EXPECT_EQ(system_text_detail::from_result("Broken pipe", "", EPIPE), "Broken pipe");
  EXPECT_EQ(system_text_detail::from_result(0, "Broken pipe", EPIPE), "Broken pipe");
  EXPECT_EQ(system_text_detail::from_result(EINVAL, "", 4321), "Unknown error 4321");
}

}  // namespace
}  // namespace tagpush
