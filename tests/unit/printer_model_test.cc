#include <gtest/gtest.h>

#include <string>

#include "printer/model.h"

namespace tagpush::printer {
namespace {

struct ModelCase {
  std::string text;
  std::string by_serial;  // GetModel, exact case, 4817T before 4817G
  std::string by_config;  // model_from_config, 4817G before 4817T; empty when none
};

TEST(PrinterModel, CodesAreFoundInEachLookupsOwnOrder) {
  const ModelCase cases[] = {
      {"X4817RY", "4817R", "4817R"},
      {"4817T", "4817T", "4817T"},
      {"4817G", "4817G", "4817G"},
      {"6392M", "6392M", "6392M"},
      // The two orders differ only in the middle.
      {"4817G4817T", "4817T", "4817G"},
      {"4817T4817G", "4817T", "4817G"},
      // 4817R comes first in both, wherever it stands.
      {"6392M 4817G 4817R", "4817R", "4817R"},
      {"6392M4817G", "4817G", "4817G"},
      {"", "Unknown", ""},
      {"no code here", "Unknown", ""},
      // Exact case: a lower-case code is not a code.
      {"4817t", "Unknown", ""},
      {"4817", "Unknown", ""},
  };
  for (const ModelCase& c : cases) {
    EXPECT_EQ(GetModel(c.text), c.by_serial) << c.text;
    EXPECT_EQ(model_from_config(c.text), c.by_config) << c.text;
  }
}

}  // namespace
}  // namespace tagpush::printer
