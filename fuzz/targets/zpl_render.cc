// The simulator's ZPL renderer and its graphic decoders. The first byte picks what is fuzzed:
// - even: the rest is ZPL, rendered on a small label (or, every fourth input, at the sizes the
//   format asks for). Every label has a picture of dots 0 and 1 whose size is the one its
//   width and height say and within bounds, or a failure and no picture; every failure is
//   also a remark; remarks point into the input; formats are numbered in order and copies
//   from 0; rendering twice gives the same labels and remarks.
// - odd: the next four bytes give a graphic's size and row length and the rest is its data,
//   decoded as binary and as text. A decoded picture is row length x 8 dots across and as many
//   rows as the size needs; binary data decodes to exactly its bits; an error means no picture.
#include <cstdint>
#include <string>
#include <string_view>

#include "render/graphic_data.h"
#include "render/zpl_render.h"
#include "support/fuzz_support.h"

namespace {

using tagpush::fuzz::require;
namespace render = sim::render;

void check_labels(std::string_view zpl, const render::Rendering& r) {
  size_t format = 0;
  size_t copy = 0;
  for (size_t i = 0; i < r.labels.size(); ++i) {
    const render::PrintedLabel& label = r.labels[i];
    if (i > 0) {
      const bool next_copy = label.format == format && label.copy == copy + 1;
      require(next_copy || (label.format > format && label.copy == 0),
              "formats in order, copies counted from 0");
    } else {
      require(label.copy == 0, "the first label is a first copy");
    }
    format = label.format;
    copy = label.copy;
    require(label.copy < 100, "at most 100 copies drawn");
    const render::Canvas& p = label.picture;
    if (!label.failure.empty()) {
      require(p.dots.empty() && p.width == 0 && p.height == 0, "a failure has no picture");
      bool remarked = false;
      for (const render::Remark& remark : r.remarks) remarked = remarked || remark.text == label.failure;
      require(remarked, "a failure is a remark too");
      continue;
    }
    require(p.width > 0 && p.height > 0 && p.width <= 48000 && p.height <= 48000,
            "a picture's sides are within bounds");
    require(static_cast<std::int64_t>(p.width) * p.height <= 64LL * 1024 * 1024,
            "a picture is at most 64 Mdots");
    require(p.dots.size() == static_cast<size_t>(p.width) * p.height, "one entry a dot");
    for (std::uint8_t dot : p.dots) require(dot <= 1, "a dot is 0 or 1");
  }
  for (const render::Remark& remark : r.remarks) {
    require(remark.offset < zpl.size() || (zpl.empty() && remark.offset == 0),
            "a remark points into the input");
    require(!remark.text.empty(), "a remark says something");
  }
}

void fuzz_zpl(std::string_view zpl, bool format_size) {
  render::PrinterSetup setup;
  if (!format_size) {
    setup.label_width = 200;
    setup.label_length = 120;
  }
  const render::Rendering first = render::render_zpl(zpl, setup);
  check_labels(zpl, first);
  const render::Rendering second = render::render_zpl(zpl, setup);
  require(first.labels.size() == second.labels.size(), "the same labels twice");
  for (size_t i = 0; i < first.labels.size(); ++i) {
    require(first.labels[i].picture.dots == second.labels[i].picture.dots &&
                first.labels[i].failure == second.labels[i].failure,
            "the same pictures twice");
  }
  require(first.remarks.size() == second.remarks.size(), "the same remarks twice");
}

void fuzz_graphic(std::string_view input) {
  if (input.size() < 4) return;
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(input[i]); };
  const long long total = byte(0) << 8 | byte(1);
  const long long row = byte(2) << 8 | byte(3);
  const std::string_view data = input.substr(4);
  for (bool binary : {true, false}) {
    const render::GraphicResult g = render::decode_graphic(data, binary, total, row);
    if (!g.error.empty()) {
      require(g.picture.dots.empty(), "an error has no picture");
      continue;
    }
    const long long r = row > total ? total : row;
    require(total > 0 && r > 0, "a picture only for a size");
    require(g.picture.width == r * 8, "eight dots a byte of a row");
    require(g.picture.height == (total + r - 1) / r, "as many rows as the size needs");
    if (!binary) continue;
    require(static_cast<long long>(data.size()) >= total, "binary data as long as its size");
    for (long long i = 0; i < total; ++i) {
      for (int bit = 0; bit < 8; ++bit) {
        const int x = static_cast<int>((i % r) * 8 + bit);
        const int y = static_cast<int>(i / r);
        require(g.picture.at(x, y) == ((static_cast<unsigned char>(data[i]) >> (7 - bit)) & 1),
                "binary data decodes to its bits");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view input = tagpush::fuzz::bytes_of(data, size);
  if (data[0] % 2 == 0) {
    fuzz_zpl(input.substr(1), data[0] % 8 == 0);
  } else {
    fuzz_graphic(input.substr(1));
  }
  return 0;
}
