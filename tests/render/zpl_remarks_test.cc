// What the renderer did not draw is named with its place in the input, and a hostile label
// gets a refusal, within bounds, while the labels after it still render.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <vector>
#include <string>

#include "render/graphic_data.h"
#include "zpl_test_support.h"

namespace {

using sim::render::Rendering;

// Remarks are expected in input order, each at the offset of the command's prefix, ^ or ~. The
// unknown ^XY and ^QQ sit between a ^FO and its ^GB, so the test also shows that skipping them
// doesn't lose the box that follows.
TEST(ZplRemarks, UnknownCommandsAreNamedAtTheirOffsetAndTheRestRenders) {
  const std::string zpl = "~XX\n^XA^FO10,10^XY1,2^GB10,10,10^FS~ZZ^FO50,50^QQ^GB5,5,5^FS^XZ";
  const Rendering r = sim::render::render_zpl(zpl, {});
  ASSERT_EQ(r.labels.size(), 1u);
  EXPECT_EQ(r.labels[0].failure, "");
  // A box whose thickness equals its sides is solid: 10 x 10 plus 5 x 5 makes 125.
  EXPECT_EQ(zpl_test::black_count(r.labels[0].picture), 125);
  ASSERT_EQ(r.remarks.size(), 4u);
  EXPECT_EQ(r.remarks[0].offset, 0u);
  EXPECT_EQ(r.remarks[0].text, "~XX: unknown command");
  EXPECT_EQ(r.remarks[1].offset, zpl.find("^XY"));
  EXPECT_EQ(r.remarks[1].text, "^XY: unknown command");
  EXPECT_EQ(r.remarks[2].offset, zpl.find("~ZZ"));
  EXPECT_EQ(r.remarks[2].text, "~ZZ: unknown command");
  EXPECT_EQ(r.remarks[3].offset, zpl.find("^QQ"));
  EXPECT_EQ(r.remarks[3].text, "^QQ: unknown command");
}

// Only the drawing commands ^FO, ^GB and ^FS get the "outside a format" remark here. The stray
// ^MMT, the second ^XZ and ^IDR pass in silence, and ^QQ is unknown wherever it stands.
TEST(ZplRemarks, FormatCommandsOutsideAFormatAreIgnoredAndSaidSo) {
  const std::string zpl = "^FO5,5^GB9,9,9^FS^MMT^XA^FO1,1^GB2,2,2^FS^XZ^XZ^IDR:X.GRF^QQ";
  const Rendering r = sim::render::render_zpl(zpl, {});
  ASSERT_EQ(r.labels.size(), 1u);
  // The 2 x 2 box inside the format gives 4 dots; the 9 x 9 box before ^XA must leave none.
  EXPECT_EQ(zpl_test::black_count(r.labels[0].picture), 4);
  ASSERT_EQ(r.remarks.size(), 4u);
  EXPECT_EQ(r.remarks[0].offset, 0u);
  EXPECT_EQ(r.remarks[0].text, "^FO: outside a format (^XA...^XZ), ignored");
  EXPECT_EQ(r.remarks[1].text, "^GB: outside a format (^XA...^XZ), ignored");
  EXPECT_EQ(r.remarks[2].text, "^FS: outside a format (^XA...^XZ), ignored");
  EXPECT_EQ(r.remarks[3].offset, zpl.find("^QQ"));
  EXPECT_EQ(r.remarks[3].text, "^QQ: unknown command");
}

TEST(ZplRemarks, PrinterSettingsAndCommentsAreNotRemarked) {
  const Rendering r = sim::render::render_zpl(
      "~SD15^XA^MMT^PR4^MD10^FXa comment^PW300^LL200^LH0,0^CI28^FO1,1^GB3,3,3^FS^PQ1^XZ", {});
  ASSERT_EQ(r.labels.size(), 1u);
  // The streamed text is evaluated only when the expectation fails, so remarks[0] is read only
  // when a remark exists.
  EXPECT_TRUE(r.remarks.empty()) << r.remarks[0].text;
}

TEST(ZplRemarks, ChangedPrefixesAreFollowed) {
  // ^CC changes the format prefix, ~CT the control prefix, from the next command on.
  const Rendering r = sim::render::render_zpl(
      "^XA^CC++FO10,10+GB10,10,10+FS~CT#+FO30,30#ZZ+GB4,4,4+FS+XZ", {});
  ASSERT_EQ(r.labels.size(), 1u);
  // 10 x 10 and 4 x 4 boxes: 100 + 16. Both are written with the new + prefix, the second after
  // the control prefix has changed as well.
  EXPECT_EQ(zpl_test::black_count(r.labels[0].picture), 116);
  ASSERT_EQ(r.remarks.size(), 1u);
  // The input spells it #ZZ, but the remark names the command with the standard ~ prefix.
  EXPECT_EQ(r.remarks[0].text, "~ZZ: unknown command");
}

// ^PQ3 turns one format into three labels that share format 0 and count copies 0, 1, 2. The next
// format is number 1 and its copies start again at 0; the text between the two formats makes no
// label.
TEST(ZplRemarks, CopiesMakeLabelsAndEachFormatIsNumbered) {
  const Rendering r =
      sim::render::render_zpl("^XA^FO0,0^GB2,2,2^FS^PQ3^XZ junk between ^XA^FO0,0^GB3,3,3^FS^XZ", {});
  ASSERT_EQ(r.labels.size(), 4u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(r.labels[i].format, 0u);
    EXPECT_EQ(r.labels[i].copy, i);
    EXPECT_EQ(zpl_test::black_count(r.labels[i].picture), 4);
  }
  EXPECT_EQ(r.labels[3].format, 1u);
  EXPECT_EQ(r.labels[3].copy, 0u);
  EXPECT_EQ(zpl_test::black_count(r.labels[3].picture), 9);
}

// A hostile or broken format and what is said about it; the label after it must render.
struct Hostile {
  // Also becomes the test's name through case_name, so names must still differ once their
  // punctuation and spaces turn into underscores.
  const char* name;
  // Owned, not a pointer: many cases build their input from temporaries that are gone by the time
  // the test runs.
  std::string zpl;
  const char* failure;  // part of the failure; "" when the label still renders
  const char* remark;   // part of a remark that must be there; "": no remark at all
  // A refused label counts too: it is present, with its failure set and no dots. Copies count one
  // by one, so the ^PQ5000000 case expects 100.
  size_t labels;        // labels of the hostile format
  bool at_end = false;  // it must end the input (it takes in all that follows)
};

std::string repeated(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

class ZplHostile : public ::testing::TestWithParam<Hostile> {};

TEST_P(ZplHostile, RefusedWithinBoundsAndTheNextLabelRenders) {
  const Hostile& k = GetParam();
  // Sets its own width and length, so its expected 100 dots don't depend on a size the hostile
  // format asked for.
  const std::string next = k.at_end ? "" : "^XA^PW100^LL100^FO0,0^GB10,10,10^FS^XZ";
  const auto start = std::chrono::steady_clock::now();
  const Rendering r = sim::render::render_zpl(k.zpl + next, {});
  // A guard against a hang only, far above what any case takes.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(120)) << k.name;
  // Asserted, not just expected, because the loop below and labels.back() index on the strength of
  // this count.
  ASSERT_EQ(r.labels.size(), k.labels + (k.at_end ? 0 : 1)) << k.name;
  for (size_t i = 0; i < k.labels; ++i) {
    const sim::render::PrintedLabel& label = r.labels[i];
    // An empty expectation needs its own branch: find("") matches every string, so it would accept
    // a label that had failed.
    if (std::string(k.failure).empty()) {
      EXPECT_EQ(label.failure, "") << k.name;
      EXPECT_GT(label.picture.width, 0) << k.name;
    } else {
      EXPECT_NE(label.failure.find(k.failure), std::string::npos) << k.name << ": " << label.failure;
      EXPECT_TRUE(label.picture.dots.empty()) << k.name;
    }
  }
  bool found = false;
  for (const sim::render::Remark& remark : r.remarks) {
    found = found || remark.text.find(k.remark) != std::string::npos;
  }
  // For the same reason `found` says nothing when no remark is expected; the list itself must then
  // be empty.
  if (std::string(k.remark).empty()) {
    EXPECT_TRUE(r.remarks.empty()) << k.name << ": " << r.remarks[0].text;
  } else {
    EXPECT_TRUE(found) << k.name << ": no remark holding \"" << k.remark << "\"";
  }
  // With at_end nothing was appended, so labels.back() would be the hostile label itself.
  if (k.at_end) return;
  const sim::render::PrintedLabel& last = r.labels.back();
  EXPECT_EQ(last.failure, "") << k.name;
  EXPECT_EQ(zpl_test::black_count(last.picture), 100) << k.name;
}

// A ^GF field of `total` bytes, 1 a row, whose data is `bytes` deflated in a :Z64: block with
// `crc` (its right CRC when empty).
std::string z64_field(long total, const std::vector<std::uint8_t>& bytes, std::string crc = "") {
  uLongf size = compressBound(bytes.size());
  std::vector<std::uint8_t> packed(size);
  // `size` goes in as the buffer's capacity and comes back as the packed length, which the resize
  // below trims to.
  compress2(packed.data(), &size, bytes.data(), bytes.size(), 9);
  packed.resize(size);
  const std::string text = zpl_test::base64(packed);
  // The CRC covers the base64 text, not the packed bytes. A caller's own value is used as it
  // stands, which is how the bad-CRC case passes "0000".
  if (crc.empty()) {
    // Four hex digits and the terminating NUL.
    char hex[5];
    std::snprintf(hex, sizeof hex, "%04X", sim::render::graphic_crc(text));
    crc = hex;
  }
  // `total` is not checked against `bytes`, so a case can declare 40 bytes and supply 4.
  const std::string n = std::to_string(total);
  return "^XA^FO0,0^GFA," + n + "," + n + ",1,:Z64:" + text + ":" + crc + "^FS^XZ";
}

// The CRC is the right one for the text, so the field gets past that check and the refusal comes
// from inflating it.
std::string not_zlib_field() {
  char hex[5];
  std::snprintf(hex, sizeof hex, "%04X", sim::render::graphic_crc("AAAAAAAA"));
  return std::string("^XA^FO0,0^GFA,4,4,1,:Z64:AAAAAAAA:") + hex + "^FS^XZ";
}

// gtest wants parameter names of letters, digits and underscores: "Z64 with a bad CRC" becomes
// Z64_with_a_bad_CRC.
std::string case_name(const ::testing::TestParamInfo<Hostile>& info) {
  std::string name;
  for (const char* c = info.param.name; *c; ++c) name.push_back(std::isalnum(*c) ? *c : '_');
  return name;
}

// Several cases hide large work in little input. The magnified graphic is 4000000 bytes at 1000 a
// row: "!" blackens the first row and 3999 ":" repeat it, giving 8000 x 4000 dots. Ten times each
// way that is 80000 x 40000, the 3200000000 in its remark. The 700 boxes cover 812 x 1218 dots
// each, some 692 million together, though each one fits the label. A change to a limit or to a
// message's wording must be matched here, since the texts are compared as substrings.
INSTANTIATE_TEST_SUITE_P(
    Cases, ZplHostile,
    ::testing::Values(
        Hostile{"huge width", "^XA^PW2000000^FO0,0^GB5,5,5^FS^XZ", "a label of", "a label of", 1},
        Hostile{"huge area", "^XA^PW30000^LL30000^XZ", "dots in all", "a label of", 1},
        Hostile{"graphic lies about its size", "^XA^FO0,0^GFA,100,100,10,FFFF^FS^XZ",
                "^GF: 100 bytes declared, 2 given", "^GF: 100 bytes declared", 1},
        Hostile{"graphic declares gigabytes", "^XA^FO0,0^GFA,999999999,999999999,100,FF^FS^XZ",
                "more than", "^GF:", 1},
        Hostile{"binary graphic short", "^XA^FO0,0^GFB,1000,1000,10,abc^FS^XZ",
                "has no ^XZ", "has no ^XZ", 1, true},  // its data takes in the ^XZ
        Hostile{"Z64 with a bad CRC", z64_field(4, {1, 2, 3, 4}, "0000"),
                "^GF: CRC 0000 does not match", "CRC", 1},
        Hostile{"Z64 that is not zlib", not_zlib_field(), "bad compressed (zlib) data", "^GF:", 1},
        Hostile{"Z64 short of its size", z64_field(40, {1, 2, 3, 4}), "40 bytes declared, 4 given",
                "^GF:", 1},
        // 16 MiB of zeros in 16 KiB: inflated no further than the 16 bytes declared.
        Hostile{"Z64 bomb", z64_field(16, std::vector<std::uint8_t>(16 << 20, 0)), "", "", 1},
        Hostile{"megabytes of one field",
                "^XA^FO0,0^A0N,30,30^FD" + std::string(3 << 20, 'W') + "^FS^XZ",
                "bytes of field data", "^FD:", 1},
        Hostile{"label-sized boxes without end",
                "^XA" + repeated("^FO0,0^GB812,1218,600^FS", 700) + "^XZ", "dots of drawing",
                "dots of drawing", 1},
        Hostile{"millions of copies", "^XA^FO0,0^GB5,5,5^FS^PQ5000000^XZ", "",
                "5000000 copies asked, the first 100 drawn", 100},
        Hostile{"format without end", "^XA^FO0,0^GB5,5,5^FS", "has no ^XZ", "has no ^XZ", 1,
                true},
        Hostile{"start over and over", repeated("^XA", 200000) + "^FO0,0^GB5,5,5^FS^XZ", "",
                "", 1},
        Hostile{"font larger than any label", "^XA^FO0,0^A0N,32000,32000^FDW^FS^XZ", "",
                "drawn at that size", 1},
        Hostile{"stored graphic magnified past the bounds",
                "~DGR:BIG.GRF,4000000,1000,!" + repeated(":", 3999) +
                    "^XA^FO0,0^XGR:BIG.GRF,10,10^FS^XZ",
                "magnified to",
                "^XG: magnified to 3200000000 dots", 1},
        Hostile{"stored graphic short of its size", "~DGR:A.GRF,8000000,1000,FF^XA^XZ", "",
                "~DG: 8000000 bytes declared, 1 given", 1}),
    case_name);

}  // namespace
