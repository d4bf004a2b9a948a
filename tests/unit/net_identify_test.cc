#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/identify.h"
#include "net/print_job.h"

namespace tagpush::net {
namespace {

struct SerialAnswerCase {
  std::string answer;
  std::optional<Identity> identity;
  std::string model;  // the model known when the fallback begins
};

TEST(NetIdentify, SerialAnswerNamesANetworkPrinterOrLeavesAModelForTheFallback) {
  const SerialAnswerCase cases[] = {
      {"SERIAL = 4817R0012W\r\n", Identity{"4817R", "4817R0012W"}, "4817R"},
      {"SERIAL = 00012P\r\n", Identity{"Unknown", "00012P"}, "Unknown"},
      {"= 4817G4817T9E = 5\r\n", Identity{"4817T", "4817G4817T9E"}, "4817T"},
      // Not a network serial: the model found so far is kept for the fallback.
      {"SERIAL = 4817R0012X\r\n", std::nullopt, "4817R"},
      {"SERIAL = 4817G0012w\r\n", std::nullopt, "4817G"},
      {"SERIAL = 12p", std::nullopt, "Unknown"},
      {"SERIAL = 12e", std::nullopt, "Unknown"},
      // An empty serial, or no "=" at all: the model is still "Unknown".
      {"SERIAL = \r\n", std::nullopt, "Unknown"},
      {"4817R0012W", std::nullopt, "Unknown"},
  };
  for (const SerialAnswerCase& c : cases) {
    SerialCheck check = check_serial_answer(c.answer);
    ASSERT_EQ(check.identity.has_value(), c.identity.has_value()) << c.answer;
    if (c.identity) {
      EXPECT_EQ(check.identity->model, c.identity->model) << c.answer;
      EXPECT_EQ(check.identity->serial, c.identity->serial) << c.answer;
    }
    EXPECT_EQ(check.model, c.model) << c.answer;
  }
}

struct ConfigCase {
  std::string dump;
  std::string model_so_far;
  std::optional<std::string> model;  // none: turned away
};

TEST(NetIdentify, ConfigDumpNeedsTheMakersWordInAnyCase) {
  const ConfigCase cases[] = {
      {"Printer: KESTOVA 4817G\r\n", "Unknown", "4817G"},
      {"made by Kestova, model 4817t", "Unknown", "4817T"},  // upper-cased before the search
      {"kestova 4817T and 4817G", "Unknown", "4817G"},       // the dump's own order
      {"KESTOVA", "4817R", "4817R"},                         // no code: keeps the model so far
      {"KESTOVA", "Unknown", "Unknown"},
      {"KESTOVA 6392M", "4817R", "6392M"},
      {"", "Unknown", std::nullopt},
      {"Some other maker 4817G", "4817R", std::nullopt},
      {"KEST OVA", "Unknown", std::nullopt},
  };
  for (const ConfigCase& c : cases) {
    std::optional<Identity> identity = identify_by_config(c.dump, c.model_so_far);
    ASSERT_EQ(identity.has_value(), c.model.has_value()) << c.dump;
    if (identity) {
      EXPECT_EQ(identity->model, *c.model) << c.dump;
      EXPECT_EQ(identity->serial, "00000000000011") << c.dump;
    }
  }
}

TEST(NetPrintJob, ReportLineNamesCountModelAndSerial) {
  EXPECT_EQ(sent_report(1, "Unknown", "00000000000011"),
            "Sent 1 bytes to printer: Unknown, Serial=00000000000011");
  EXPECT_EQ(sent_report(12345, "4817R", "4817R0012W"),
            "Sent 12345 bytes to printer: 4817R, Serial=4817R0012W");
}

}  // namespace
}  // namespace tagpush::net
