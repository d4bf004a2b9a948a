// tagpush against simulated printers that draw the labels they receive: a PNG file per label, per
// job and per printer, USB and network, with the printer's resolution and label size, and the
// report naming each picture and what could not be drawn.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "net_printer.h"
#include "png_decode.h"
#include "sim_render_support.h"
#include "usb_e2e_support.h"

namespace {

/// A 400 x 300 dot label holding one box: its top left corner at (x, y), 100 x 60 dots, lines 3
/// dots thick.
std::string box_label(int x, int y, const std::string& extra = "") {
  return "^XA^PW400^LL300^FO" + std::to_string(x) + "," + std::to_string(y) +
         "^GB100,60,3^FS" + extra + "^XZ\r\n";
}

/// What box_label draws, dot for dot.
sim::render::Canvas box_picture(int x, int y) {
  sim::render::Canvas canvas = sim::render::Canvas::blank(400, 300);
  for (int row = y; row < y + 60; ++row) {
    for (int column = x; column < x + 100; ++column) {
      const bool inside = column >= x + 3 && column < x + 97 && row >= y + 3 && row < y + 57;
      if (!inside) canvas.mark(column, row);
    }
  }
  return canvas;
}

/// Checks that the picture at `path` is box_picture(x, y) at `dpi`.
void expect_box(const std::string& path, int x, int y, unsigned per_metre = 7992) {
  SCOPED_TRACE(path);
  const test_png::Decoded decoded = test_png::decode_file(path);
  ASSERT_EQ(decoded.error, "");
  EXPECT_EQ(decoded.dots_per_metre_x, per_metre);
  ASSERT_EQ(decoded.picture.width, 400);
  ASSERT_EQ(decoded.picture.height, 300);
  EXPECT_TRUE(decoded.picture.dots == box_picture(x, y).dots) << "the box is not where it belongs";
}

/// The command that runs tagpush with `args` from the shell.
std::string tagpush_shell(const std::string& args) {
  std::string text;
  for (const std::string& word : e2e::tagpush_command()) text += "'" + word + "' ";
  return text + args;
}

TEST(SimRenderPictures, EachLabelOfEachUsbJobIsDrawnWhereItsBoxesAre) {
  const e2e::TempFolder folder;
  // Two runs of tagpush: two jobs. The first sends two formats, the second of them twice (^PQ).
  const std::string first = folder.put("first.zpl", box_label(50, 50) + box_label(10, 20, "^PQ2"));
  const std::string second = folder.put("second.zpl", box_label(290, 230));
  const std::string scenario = folder.put("usb.scenario", "usb-printer\n  serial \"R1\"\n");
  const sim::ChildResult run = sim::run_child(
      {TAGPUSH_SIM_BINARY, "--pictures", folder.path() + "/pictures", scenario, "--", "/bin/sh",
       "-c", tagpush_shell("-f '" + first + "' && ") + tagpush_shell("-f '" + second + "'")},
      sim::environment_with({}), {});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(folder.listing("pictures"),
            "usb-1-job-1-label-1.png usb-1-job-1-label-2.png usb-1-job-1-label-3.png "
            "usb-1-job-2-label-1.png");
  const std::string pictures = folder.path() + "/pictures/";
  expect_box(pictures + "usb-1-job-1-label-1.png", 50, 50);
  expect_box(pictures + "usb-1-job-1-label-2.png", 10, 20);
  expect_box(pictures + "usb-1-job-1-label-3.png", 10, 20);
  expect_box(pictures + "usb-1-job-2-label-1.png", 290, 230);
  EXPECT_NE(run.err.find("--- tagpush-sim: pictures of the labels in " + folder.path() +
                         "/pictures\n"
                         "USB printer 1:\n"
                         "  job 1: 3 labels\n"
                         "    usb-1-job-1-label-1.png: 400 x 300 dots at 203 dpi\n"
                         "    usb-1-job-1-label-2.png: 400 x 300 dots at 203 dpi\n"
                         "    usb-1-job-1-label-3.png: 400 x 300 dots at 203 dpi\n"
                         "  job 2: 1 label\n"
                         "    usb-1-job-2-label-1.png: 400 x 300 dots at 203 dpi\n"),
            std::string::npos)
      << run.err;
}

TEST(SimRenderPictures, ANetworkPrintersJobIsItsPrintConnection) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    std::string address;
    {
      sim::NetPrinter probe({});  // a free address of this process's own, given up at once
      address = probe.address();
    }
    const e2e::TempFolder folder;
    const std::string label = folder.put("label.zpl", box_label(120, 80));
    // The scenario's own folder and resolution.
    const std::string scenario = folder.put(
        "net.scenario", "pictures \"" + folder.path() + "/net\"\n  dpi 300\n" +
                            "network-printer " + address +
                            "\n  answer serial\n    data \"SERIAL = 4817G77W\\r\\n\"\n    close\n");
    const sim::ChildResult run = sim::run_child(
        {TAGPUSH_SIM_BINARY, scenario, "--", TAGPUSH_BINARY, "-f", label, "--ip", address},
        sim::environment_with({}), {});
    // A machine too busy for the identification's quiet period leaves no label to draw.
    if (run.err.find(", its answer paused up to ") != std::string::npos) continue;
    ASSERT_EQ(run.exit_status, 0) << run.err;
    // Connection 1 asked for the serial number; connection 2 brought the label.
    EXPECT_EQ(folder.listing("net"), "net-" + address + "-job-2-label-1.png");
    expect_box(folder.path() + "/net/net-" + address + "-job-2-label-1.png", 120, 80, 11811);
    EXPECT_NE(run.err.find("network printer 1 (" + address + "):\n  job 2: 1 label\n    net-" +
                           address + "-job-2-label-1.png: 400 x 300 dots at 300 dpi\n"),
              std::string::npos)
        << run.err;
    return;
  }
  GTEST_SKIP() << "the machine held the simulated printer back past the quiet period in each of "
                  "three runs";
}

TEST(SimRenderPictures, APrintersOwnSettingsGoBeforeThePicturesBlock) {
  const e2e::TempFolder folder;
  const std::string label = folder.put("label.zpl", box_label(50, 50));
  // The block gives every printer 300 dpi and a 200 x 100 dot label; the second printer has
  // its own resolution and width.
  const std::string scenario = folder.put(
      "two.scenario",
      "pictures \"" + folder.path() +
          "/out\"\n  dpi 300\n  label-width 200\n  label-length 100\n"
          "usb-printer\n  serial \"A1\"\n"
          "usb-printer\n  serial \"B2\"\n  dpi 600\n  label-width 120\n");
  const sim::ChildResult run = sim::run_child(
      {TAGPUSH_SIM_BINARY, scenario, "--", TAGPUSH_BINARY, "-f", label},
      sim::environment_with({}), {});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const struct {
    const char* name;
    int width, height;
    unsigned per_metre;
  } kPictures[] = {{"usb-1-job-1-label-1.png", 200, 100, 11811},
                   {"usb-2-job-1-label-1.png", 120, 100, 23622}};
  for (const auto& expected : kPictures) {
    const test_png::Decoded decoded =
        test_png::decode_file(folder.path() + "/out/" + expected.name);
    ASSERT_EQ(decoded.error, "") << expected.name << "\n" << run.err;
    EXPECT_EQ(decoded.picture.width, expected.width) << expected.name;
    EXPECT_EQ(decoded.picture.height, expected.height) << expected.name;
    EXPECT_EQ(decoded.dots_per_metre_x, expected.per_metre) << expected.name;
  }
}

TEST(SimRenderPictures, ALabelThatCannotBeDrawnIsNamedAndTheOthersAreDrawn) {
  const e2e::TempFolder folder;
  // The second format asks for a label far larger than any printer's: no picture, a line in
  // the report. The third holds a command the renderer does not know: drawn all the same, the
  // command named with its place in the job.
  const std::string first = box_label(50, 50);
  const std::string huge = "^XA^PW900000^LL900000^FO1,1^GB10,10,1^FS^XZ\r\n";
  const std::string unknown_at = first + huge;
  const std::string label =
      folder.put("label.zpl", first + huge + "^XA^PW400^LL300^FO10,20^GB100,60,3^FS^ZQ3^XZ\r\n");
  const std::string scenario = folder.put("usb.scenario", "usb-printer\n");
  const sim::ChildResult run = sim::run_child(
      {TAGPUSH_SIM_BINARY, "--pictures", folder.path() + "/p", scenario, "--", TAGPUSH_BINARY,
       "-f", label},
      sim::environment_with({}), {});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(folder.listing("p"), "usb-1-job-1-label-1.png usb-1-job-1-label-3.png");
  expect_box(folder.path() + "/p/usb-1-job-1-label-1.png", 50, 50);
  expect_box(folder.path() + "/p/usb-1-job-1-label-3.png", 10, 20);
  EXPECT_NE(run.err.find("    usb-1-job-1-label-1.png: 400 x 300 dots at 203 dpi\n"
                         "    label 2: no picture: "),
            std::string::npos)
      << run.err;
  const size_t zq = unknown_at.size() + std::string("^XA^PW400^LL300^FO10,20^GB100,60,3^FS").size();
  EXPECT_NE(run.err.find("    not drawn: byte " + std::to_string(zq) + ": ^ZQ"), std::string::npos)
      << run.err;
}

}  // namespace
