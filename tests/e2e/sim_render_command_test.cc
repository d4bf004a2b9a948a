// `tagpush-sim render`: a label file drawn without a printer, one PNG file per label.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "png_decode.h"
#include "render_command.h"
#include "sim_render_support.h"

namespace {

// Runs the simulator's `render` command as a child process on small label files and judges it by
// its exit status, its messages and the PNG files it leaves. Tests that start the program go
// through render() and work in a temporary folder of their own, so they can't see each other's
// files; the last test calls the naming function directly. The labels start from kBox, 300 x 200
// dots with one box whose outer edge spans columns 50 to 149 and rows 50 to 109.
const std::string kBox = "^XA^PW300^LL200^FO50,50^GB100,60,3^FS^XZ\n";

sim::ChildResult render(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {TAGPUSH_SIM_BINARY, "render"};
  argv.insert(argv.end(), args.begin(), args.end());
  return sim::run_child(argv, sim::environment_with({}), {});
}

// A label's number counts printed copies and failed labels too. In the second case ^PQ2 turns the
// second format into labels 2 and 3, so two formats give three files. One label that fails makes
// the status 1 although the others are still written, and a file without a label ends the same
// way.
TEST(SimRenderCommand, EachLabelGoesToItsOwnNumberedFile) {
  const struct {
    std::string zpl;
    std::string files;   // what the folder holds afterwards, besides the label file
    int status;
  } kCases[] = {
      {kBox, "out.png", 0},
      {kBox + "^XA^PW300^LL200^PQ2^FO1,1^GB10,10,10^FS^XZ", "out-2.png out-3.png out.png", 0},
      // The second label cannot be drawn: no file of its own, the third keeps its number.
      {kBox + "^XA^PW900000^LL900000^XZ" + kBox, "out-3.png out.png", 1},
      {"no label here\n", "", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.zpl);
    const e2e::TempFolder folder;
    const std::string label = folder.put("label.zpl", c.zpl);
    // The pictures get a subfolder so that label.zpl stays out of the listing. Names are sorted by
    // character, and '-' comes before '.', hence out-2.png ahead of out.png.
    std::filesystem::create_directory(folder.path() + "/out");
    const sim::ChildResult run = render({label, "-o", folder.path() + "/out/out.png"});
    EXPECT_EQ(run.exit_status, c.status) << run.err;
    EXPECT_EQ(folder.listing("out"), c.files) << run.err;
  }
}

TEST(SimRenderCommand, DrawsTheBoxWhereItIsAtTheResolutionAsked) {
  const e2e::TempFolder folder;
  const std::string label = folder.put("label.zpl", kBox);
  const std::string out = folder.path() + "/box.png";
  const sim::ChildResult run = render({label, "-o", out, "--dpi", "600"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, out + ": 300 x 200 dots at 600 dpi\n");
  const test_png::Decoded decoded = test_png::decode_file(out);
  ASSERT_EQ(decoded.error, "");
  // PNG stores resolution per metre: 600 / 0.0254 = 23622.05, kept as 23622.
  EXPECT_EQ(decoded.dots_per_metre_x, 23622U);
  ASSERT_EQ(decoded.picture.width, 300);
  ASSERT_EQ(decoded.picture.height, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 300; ++x) {
      const bool in_box = x >= 50 && x < 150 && y >= 50 && y < 110;
      // The 3-dot lines lie within the 100 x 60 outline, so the blank interior runs over columns
      // 53 to 146 and rows 53 to 106.
      const bool inside = x >= 53 && x < 147 && y >= 53 && y < 107;
      ASSERT_EQ(decoded.picture.at(x, y), in_box && !inside ? 1 : 0) << x << "," << y;
    }
  }
  // The same label, the same bytes.
  const std::string again = folder.path() + "/again.png";
  ASSERT_EQ(render({label, "-o", again, "--dpi", "600"}).exit_status, 0);
  EXPECT_EQ(e2e::file_bytes(again), e2e::file_bytes(out));
}

// The options win over the label's own ^PW300 and ^LL200. Without --dpi the picture is at 203 dpi,
// which is 7992 dots per metre.
TEST(SimRenderCommand, TheSizeSettingsGoBeforeTheFormats) {
  const e2e::TempFolder folder;
  const std::string label = folder.put("label.zpl", kBox);
  const std::string out = folder.path() + "/sized.png";
  const sim::ChildResult run =
      render({label, "-o", out, "--label-width", "120", "--label-length", "90"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const test_png::Decoded decoded = test_png::decode_file(out);
  EXPECT_EQ(decoded.picture.width, 120);
  EXPECT_EQ(decoded.picture.height, 90);
  EXPECT_EQ(decoded.dots_per_metre_x, 7992U);
}

TEST(SimRenderCommand, MistakesAreRefusedWithoutAPicture) {
  const e2e::TempFolder folder;
  const std::string label = folder.put("label.zpl", kBox);
  const std::string out = folder.path() + "/out.png";
  const struct {
    std::vector<std::string> args;
    std::string said;
  } kCases[] = {
      {{label}, "no output given"},
      {{"-o", out}, "no label file given"},
      {{label, "-o", out, "--dpi", "250"}, "203, 300 or 600 dpi, not 250"},
      {{label, "-o", out, "--label-width", "0"}, "label-width"},
      {{label, "-o", out, "--dpi"}, "--dpi needs a value"},
      {{label, "-o", out, "--colour"}, "unknown option --colour"},
      {{folder.path() + "/none.zpl", "-o", out}, "cannot read " + folder.path() + "/none.zpl"},
      {{folder.path(), "-o", out}, "not a regular file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.said);
    const sim::ChildResult run = render(c.args);
    // A refused command line or input file gives 125, which keeps it apart from the 1 of a label
    // that could not be drawn.
    EXPECT_EQ(run.exit_status, 125);
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// The number goes before the last extension, and label 1 keeps the plain name. A name without an
// extension gets the number at its end; so does ".png", whose leading dot starts no extension.
TEST(SimRenderCommand, NumberedNamesKeepTheExtensionLast) {
  const struct {
    const char* out;
    int label;
    const char* name;
  } kCases[] = {{"out.png", 1, "out.png"},         {"out.png", 2, "out-2.png"},
                {"a/b.c.png", 12, "a/b.c-12.png"},  {"picture", 3, "picture-3"},
                {".png", 2, ".png-2"}};
  for (const auto& c : kCases) {
    EXPECT_EQ(sim::pictures::numbered_output(c.out, c.label), c.name) << c.out << " " << c.label;
  }
}

}  // namespace
