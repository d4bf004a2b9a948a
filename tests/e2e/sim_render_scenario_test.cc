// The scenario's picture settings: the `pictures` block and each printer's own.

#include <gtest/gtest.h>

#include <string>

#include "scenario.h"

namespace {

// Parses short scenario texts and compares the picture settings with what each block asked for. An
// indented line belongs to the block above it, and USB and network printers are kept in separate
// lists, each in the order of the text. A printer's own settings stay apart from the defaults of
// the `pictures` block until sim::overlay joins them.
TEST(SimRenderScenario, SettingsGoWhereTheirBlockSays) {
  const sim::scenario::Scenario scenario = sim::scenario::parse(
      "usb-printer\n  dpi 600\n  serial \"A\"\n"
      "pictures \"out dir\"\n  label-width 812\n  label-length 1218\n  dpi 300\n"
      "network-printer 127.0.0.9\n  label-length 400\n"
      "usb-printer\n");
  EXPECT_EQ(scenario.pictures.folder, "out dir");
  EXPECT_EQ(scenario.pictures.defaults.dpi, 300);
  EXPECT_EQ(scenario.pictures.defaults.label_width, 812);
  EXPECT_EQ(scenario.pictures.defaults.label_length, 1218);
  ASSERT_EQ(scenario.pictures.usb.size(), 2U);
  ASSERT_EQ(scenario.pictures.network.size(), 1U);
  EXPECT_EQ(scenario.pictures.usb[0].dpi, 600);
  EXPECT_EQ(scenario.usb_printers[0].serial, "A");
  EXPECT_FALSE(scenario.pictures.usb[1].dpi.has_value());
  EXPECT_EQ(scenario.pictures.network[0].label_length, 400);
  // The first argument wins and the second fills its gaps. This printer set nothing, so it takes
  // 300 dpi from the block; the first USB printer keeps its 600 and takes only the missing sizes,
  // such as the width of 812.
  const sim::PictureSettings second = sim::overlay(scenario.pictures.usb[1], scenario.pictures.defaults);
  EXPECT_EQ(second.dpi, 300);
  const sim::PictureSettings first = sim::overlay(scenario.pictures.usb[0], scenario.pictures.defaults);
  EXPECT_EQ(first.dpi, 600);
  EXPECT_EQ(first.label_width, 812);
}

TEST(SimRenderScenario, MistakesAreRefused) {
  const struct {
    const char* text;
    const char* said;
  } kCases[] = {
      {"usb-printer\n  dpi 250\n", "line 2: a printer prints at 203, 300 or 600 dpi, not 250"},
      {"usb-printer\n  dpi\n", "line 2: 'dpi' takes 203, 300 or 600"},
      {"usb-printer\n  label-width 0\n", "line 2: "},
      {"usb-printer\n  label-length 48001\n", "line 2: "},
      {"pictures\n", "line 1: 'pictures' takes the folder the pictures go to"},
      {"pictures a\npictures b\n", "line 2: a scenario has one 'pictures' block"},
      {"pictures a\n  serial \"x\"\n", "line 2: 'serial' is no setting of 'pictures'"},
  };
  for (const auto& c : kCases) {
    try {
      sim::scenario::parse(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const sim::scenario::ScenarioError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.said, 0), 0U) << error.what();
    }
  }
}

}  // namespace
