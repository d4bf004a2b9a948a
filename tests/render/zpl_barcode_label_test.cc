// Barcode fields of whole labels, drawn and read back by an independent decoder: the field data
// reaches the barcode as the printer reads it, its QR switches read once.
#include <gtest/gtest.h>

#include <string>

#include "barcode_test_support.h"
#include "render/zpl_render.h"

namespace {

namespace barcode_test = sim::render::barcode_test;

TEST(ZplBarcodeLabel, QrFieldDataIsReadOnceForItsSwitches) {
  const std::string zbarimg = barcode_test::find_program("zbarimg");
  ASSERT_FALSE(zbarimg.empty())
      << "zbarimg (zbar-tools) is not installed: run scripts/install-deps test";
  struct Case {
    const char* field;
    const char* read;
  };
  const Case cases[] = {
      {"QA,HELLO WORLD", "HELLO WORLD"},
      // What follows the switches is data, even when it looks like switches itself.
      {"QA,LA,SECRET", "LA,SECRET"},
      {"HA,QA,twice", "QA,twice"},
      {"MM,N0123456789", "0123456789"},
      {"LM,AABC123", "ABC123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    const std::string zpl = std::string("^XA^FO50,50^BQN,2,5^FD") + c.field + "^FS^XZ";
    sim::render::Rendering r = sim::render::render_zpl(zpl, {});
    ASSERT_EQ(r.labels.size(), 1u);
    ASSERT_EQ(r.labels[0].failure, "");
    barcode_test::ScratchFolder folder;
    barcode_test::Decoded decoded =
        barcode_test::decode_with_zbar(zbarimg, r.labels[0].picture, folder.path());
    ASSERT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.texts, std::vector<std::string>{c.read});
  }
}

TEST(ZplBarcodeLabel, MaxiCodeKeepsItsSizeInInchesAtEachResolution) {
  // A MaxiCode is about 1.11 inches wide whatever the printer: its width in dots follows the
  // resolution the printer is set to.
  int widths[3] = {};
  const int dpis[3] = {203, 300, 600};
  for (int i = 0; i < 3; ++i) {
    sim::render::PrinterSetup setup;
    setup.dpi = dpis[i];
    sim::render::Rendering r =
        sim::render::render_zpl("^XA^FO0,0^BD4^FDLABEL DATA 12345^FS^XZ", setup);
    ASSERT_EQ(r.labels.size(), 1u);
    const sim::render::Canvas& picture = r.labels[0].picture;
    int right = -1;
    for (int y = 0; y < picture.height; ++y) {
      for (int x = picture.width - 1; x > right; --x) {
        if (picture.at(x, y) != 0) right = x;
      }
    }
    widths[i] = right + 1;
    EXPECT_NEAR(widths[i], 1.11 * dpis[i], 0.06 * dpis[i]) << dpis[i] << " dpi";
  }
}

}  // namespace
