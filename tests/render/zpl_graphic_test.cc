// ^GF pictures in each of their forms, and stored graphics, drawn dot for dot.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "render/graphic_data.h"
#include "zpl_test_support.h"

namespace {

using sim::render::Canvas;
using Bytes = std::vector<std::uint8_t>;

// A picture with what the compressed forms shorten: repeated rows, rows ending white or black,
// runs of one byte, and bytes that look like ZPL prefixes (^ and ~) for the binary form.
Bytes random_picture(std::uint32_t seed, int row_bytes, int rows) {
  std::mt19937 random(seed);
  Bytes bytes;
  for (int r = 0; r < rows; ++r) {
    const int kind = static_cast<int>(random() % 6);
    if (kind == 0 && r > 0) {
      bytes.insert(bytes.end(), bytes.end() - row_bytes, bytes.end());
      continue;
    }
    for (int i = 0; i < row_bytes; ++i) {
      std::uint8_t b = static_cast<std::uint8_t>(random());
      if (kind == 1 && i > row_bytes / 2) b = 0x00;
      if (kind == 2 && i > row_bytes / 3) b = 0xFF;
      if (kind == 3) b = i % 2 ? '^' : '~';
      if (kind == 4 && i > 2) b = bytes.back();
      bytes.push_back(b);
    }
  }
  return bytes;
}

std::string hex(const Bytes& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// A run of `n` of one hex digit in the run-length form: multiples of 20 (g..z), then 1..19 (G..Y).
std::string run(char digit, size_t n) {
  std::string out;
  while (n > 1) {
    if (n >= 20) {
      const size_t twenties = std::min<size_t>(n / 20, 20);
      out.push_back(static_cast<char>('g' + twenties - 1));
      n -= twenties * 20;
      if (n == 0) break;
    }
    if (n < 20) {
      out.push_back(static_cast<char>('G' + n - 1));
      n = 0;
      break;
    }
  }
  out.push_back(digit);
  return out;
}

std::string compressed_hex(const Bytes& bytes, int row_bytes) {
  std::string out;
  std::string previous;
  for (size_t r = 0; r * row_bytes < bytes.size(); ++r) {
    const std::string row = hex(Bytes(bytes.begin() + r * row_bytes,
                                      bytes.begin() + (r + 1) * row_bytes));
    if (row == previous) {
      out += ":";
      continue;
    }
    previous = row;
    std::string body = row;
    char fill = 0;
    const size_t last = body.find_last_not_of('0');
    if (last != std::string::npos && last + 1 < body.size()) {
      body.resize(last + 1);
      fill = ',';
    } else if (const size_t lastf = body.find_last_not_of('F');
               lastf != std::string::npos && lastf + 1 < body.size()) {
      body.resize(lastf + 1);
      fill = '!';
    }
    for (size_t i = 0; i < body.size();) {
      size_t j = i;
      while (j < body.size() && body[j] == body[i]) ++j;
      out += run(body[i], j - i);
      i = j;
    }
    if (fill) out.push_back(fill);
  }
  return out;
}

// CRC-16/XMODEM, bit by bit, written apart from the renderer's.
std::string crc_hex(const std::string& text) {
  unsigned crc = 0;
  for (unsigned char c : text) {
    for (int bit = 7; bit >= 0; --bit) {
      const bool top = ((crc >> 15) & 1) != (((c >> bit) & 1) != 0);
      crc = (crc << 1) & 0xFFFF;
      if (top) crc ^= 0x1021;
    }
  }
  char out[5];
  std::snprintf(out, sizeof out, "%04X", crc);
  return out;
}

std::string block(const char* kind, const std::string& text) {
  return std::string(":") + kind + ":" + text + ":" + crc_hex(text);
}

Bytes deflated(const Bytes& bytes) {
  uLongf size = compressBound(bytes.size());
  Bytes out(size);
  EXPECT_EQ(compress2(out.data(), &size, bytes.data(), bytes.size(), 9), Z_OK);
  out.resize(size);
  return out;
}

// Every dot of the label: the picture's bit at (x0, y0) + its place, white elsewhere.
void expect_picture_at(const Canvas& label, const Bytes& bytes, int row_bytes, int x0, int y0,
                       const std::string& form) {
  long black = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int y = static_cast<int>(i / row_bytes);
    for (int bit = 0; bit < 8; ++bit) {
      const int x = static_cast<int>(i % row_bytes) * 8 + bit;
      const int expected = (bytes[i] >> (7 - bit)) & 1;
      black += expected;
      ASSERT_EQ(label.at(x0 + x, y0 + y), expected) << form << " at " << x << "," << y;
    }
  }
  EXPECT_EQ(zpl_test::black_count(label), black) << form;
}

TEST(ZplGraphic, CrcIsXmodemsOverTheBase64Text) {
  EXPECT_EQ(sim::render::graphic_crc("123456789"), 0x31C3);  // the catalogue's check value
  EXPECT_EQ(crc_hex("123456789"), "31C3");
}

TEST(ZplGraphic, EveryFormRendersThePictureDotForDot) {
  for (std::uint32_t seed : {1U, 2U, 3U, 4U}) {
    const int row_bytes = 3 + static_cast<int>(seed) * 5;
    const int rows = 30 + static_cast<int>(seed) * 7;
    const Bytes bytes = random_picture(seed, row_bytes, rows);
    const std::string n = std::to_string(bytes.size());
    const std::string head = n + "," + n + "," + std::to_string(row_bytes) + ",";
    const std::string forms[] = {
        "A," + head + hex(bytes),
        "A," + head + compressed_hex(bytes, row_bytes),
        "B," + head + std::string(bytes.begin(), bytes.end()),
        "A," + head + block("Z64", zpl_test::base64(deflated(bytes))),
        "A," + head + block("B64", zpl_test::base64(bytes)),
    };
    for (const std::string& form : forms) {
      const Canvas c = zpl_test::render_one("^XA^FO10,20^GF" + form + "^FS^XZ");
      expect_picture_at(c, bytes, row_bytes, 10, 20, form.substr(0, 40));
    }
    // Hex split over lines, as files wrap it.
    std::string wrapped = hex(bytes);
    for (size_t i = 60; i < wrapped.size(); i += 61) wrapped.insert(i, "\n");
    expect_picture_at(zpl_test::render_one("^XA^FO10,20^GFA," + head + wrapped + "^FS^XZ"),
                      bytes, row_bytes, 10, 20, "wrapped");
  }
}

TEST(ZplGraphic, TypesetGraphicHasItsBottomLeftAtThePosition) {
  const Bytes bytes = random_picture(9, 4, 25);
  const Canvas c = zpl_test::render_one("^XA^FT40,100^GFA,100,100,4," + hex(bytes) + "^FS^XZ");
  expect_picture_at(c, bytes, 4, 40, 75, "typeset");
}

TEST(ZplGraphic, RunLengthLettersCountAsDocumented) {
  // 4 bytes (8 digits) a row; each case's picture spelled out by hand.
  struct Case {
    const char* data;
    const char* hex;
  };
  const Case cases[] = {
      {"GF,", "F0000000"},         // G: one F, then the row white
      {"HF!", "FFFFFFFF"},         // H: two, then the row black
      {"IA,:", "AAA00000AAA00000"},  // I: three, ',' ends the row white, ':' repeats it
      {"g0", "00000000"},            // g: twenty zeros, more than the one row declared
      {"g1H2", "1111111111111111111122"},  // g: twenty ones, H: two twos, across rows
      {"MA,:", "AAAAAAA0AAAAAAA0"},
  };
  for (const Case& k : cases) {
    const std::string h = k.hex;
    const size_t total = h.size() / 2;
    Bytes expected;
    for (size_t i = 0; i < h.size(); i += 2) {
      expected.push_back(static_cast<std::uint8_t>(std::stoi(h.substr(i, 2), nullptr, 16)));
    }
    const sim::render::GraphicResult r =
        sim::render::decode_graphic(k.data, false, static_cast<long long>(total), 4);
    ASSERT_EQ(r.error, "") << k.data;
    for (size_t i = 0; i < expected.size(); ++i) {
      for (int bit = 0; bit < 8; ++bit) {
        EXPECT_EQ(r.picture.at(static_cast<int>(i % 4) * 8 + bit, static_cast<int>(i / 4)),
                  (expected[i] >> (7 - bit)) & 1)
            << k.data << " byte " << i;
      }
    }
  }
}

TEST(ZplGraphic, StoredGraphicIsRecalledMagnified) {
  const Bytes bytes = random_picture(5, 2, 6);
  const std::string dg = "~DGlogo,12,2," + hex(bytes);
  Canvas twice = zpl_test::render_one(dg + "^XA^FO30,40^XGR:LOGO.GRF,2,3^FS^XZ");
  long black = 0;
  for (int y = 0; y < 18; ++y) {
    for (int x = 0; x < 32; ++x) {
      const int bit = (bytes[(y / 3) * 2 + x / 16] >> (7 - (x / 2) % 8)) & 1;
      black += bit;
      ASSERT_EQ(twice.at(30 + x, 40 + y), bit) << x << "," << y;
    }
  }
  EXPECT_EQ(zpl_test::black_count(twice), black);
  // Stored for the whole input: a later format recalls it too; ^IM at its own size.
  sim::render::Rendering r = sim::render::render_zpl(
      dg + "^XA^FO0,0^XGLOGO.GRF^FS^XZ^XA^FO0,0^IMR:LOGO^FS^XZ", {});
  ASSERT_EQ(r.labels.size(), 2u);
  EXPECT_TRUE(r.remarks.empty());
  expect_picture_at(r.labels[0].picture, bytes, 2, 0, 0, "^XG");
  expect_picture_at(r.labels[1].picture, bytes, 2, 0, 0, "^IM");
}

TEST(ZplGraphic, MissingStoredGraphicIsNamed) {
  const std::string zpl = "^XA^FO0,0^XGR:NONE.GRF,1,1^FS^FO0,0^GB5,5,5^FS^XZ";
  sim::render::Rendering r = sim::render::render_zpl(zpl, {});
  ASSERT_EQ(r.labels.size(), 1u);
  EXPECT_EQ(zpl_test::black_count(r.labels[0].picture), 25);
  ASSERT_EQ(r.remarks.size(), 1u);
  EXPECT_EQ(r.remarks[0].offset, zpl.find("^XG"));
  EXPECT_EQ(r.remarks[0].text, "^XG: no graphic R:NONE.GRF");
}

}  // namespace
