// Text fields read back by an independent OCR engine (Debian's tesseract-ocr).
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "zpl_test_support.h"

namespace {

namespace fs = std::filesystem;

// A temporary folder of the test's own, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "zpl-ocr-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// What tesseract reads in the picture, its lines joined by spaces and trimmed.
std::string ocr(const sim::render::Canvas& picture, const fs::path& dir, const char* layout) {
  const fs::path image = dir / "label.pbm";
  zpl_test::write_pbm(picture, image);
  // One thread: the machine running the tests is shared.
  const std::string command = "OMP_THREAD_LIMIT=1 tesseract '" + image.string() + "' stdout --psm " + layout +
                              " -l eng 2>/dev/null";
  std::string text;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 256> buffer{};
    size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) text.append(buffer.data(), n);
    ::pclose(pipe);
  }
  std::string joined;
  for (char c : text) {
    if (c == '\n' || c == '\f' || c == '\r') c = ' ';
    if (c == ' ' && (joined.empty() || joined.back() == ' ')) continue;
    joined.push_back(c);
  }
  while (!joined.empty() && joined.back() == ' ') joined.pop_back();
  return joined;
}

struct OcrCase {
  const char* zpl;
  const char* text;
  const char* layout;  // tesseract's page segmentation: 7 one line, 6 a block
};

class ZplOcr : public ::testing::TestWithParam<OcrCase> {};

TEST_P(ZplOcr, TesseractReadsTheFieldDataBack) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  const OcrCase& k = GetParam();
  EXPECT_EQ(ocr(zpl_test::render_one(k.zpl), dir.path(), k.layout), k.text) << k.zpl;
}

INSTANTIATE_TEST_SUITE_P(
    Labels, ZplOcr,
    ::testing::Values(
        OcrCase{"^XA^PW900^LL160^FO40,50^A0N,60,60^FDSHIPPING LABEL 12345^FS^XZ",
                "SHIPPING LABEL 12345", "7"},
        OcrCase{"^XA^PW900^LL160^FT40,100^A0N,48,40^FDDeliver to: Warehouse 7^FS^XZ",
                "Deliver to: Warehouse 7", "7"},
        OcrCase{"^XA^PW900^LL200^FO40,40^A0N,40,40^FH^FDOrder _23 4711 _2D fragile^FS^XZ",
                "Order # 4711 - fragile", "7"},
        OcrCase{"^XA^PW700^LL300^FO40,40^FB600,3,8,L^A0N,44,44^FDPlease handle with care "
                "and keep dry^FS^XZ",
                "Please handle with care and keep dry", "6"},
        OcrCase{"^XA^PW900^LL160^FO40,50^ADN,36,20^FDBITMAP FONT D^FS^XZ", "BITMAP FONT D",
                "7"}));

}  // namespace
