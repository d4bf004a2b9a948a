/*
 * Decodes a graphic's data into a canvas with one dot for each bit. The data comes as raw bytes,
 * as run-length hex, or as base64 with a CRC behind it, compressed or not; each form ends up in
 * one byte vector, which must hold the declared total before a dot is marked. The total is checked
 * against the limit first, because the hex and inflate buffers are sized from it. A failure comes
 * back as text in the result.
 */
#include "render/graphic_data.h"

#include <zlib.h>

#include <optional>
#include <vector>

namespace sim::render {
namespace {

using Bytes = std::vector<std::uint8_t>;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// ASCII hex, two digits a byte, with the run-length forms: G..Y repeat the next digit 1..19
// times and g..z 20..400 times (the counts add up); ',' fills the rest of the row with 0, '!'
// with 1, ':' repeats the previous row. Rows may end early only through those forms.
Bytes decode_hex(std::string_view data, size_t total, size_t row_bytes) {
  Bytes out;
  out.reserve(total);
  const size_t row_nibbles = row_bytes * 2;
  std::vector<std::uint8_t> row;  // nibbles of the row being filled
  row.reserve(row_nibbles);
  // Starts as zeros, so a ':' ahead of the first row gives a blank row.
  std::vector<std::uint8_t> previous(row_nibbles, 0);
  auto finish_row = [&] {
    for (size_t i = 0; i + 1 < row.size() && out.size() < total; i += 2) {
      out.push_back(static_cast<std::uint8_t>(row[i] << 4 | row[i + 1]));
    }
    previous = row;
    row.clear();
  };
  size_t repeat = 0;
  for (char c : data) {
    if (out.size() >= total) break;
    if (c >= 'G' && c <= 'Y') {
      // Counts gather until a digit uses them: h is 40 and M is 7, so hM5 stands for 47 fives.
      repeat += static_cast<size_t>(c - 'G' + 1);
    } else if (c >= 'g' && c <= 'z') {
      repeat += static_cast<size_t>(c - 'g' + 1) * 20;
    } else if (int v = hex_value(c); v >= 0) {
      // A run may cross row ends, each full row being flushed on the way; the test on total cuts
      // off a run that is too long.
      for (size_t n = repeat == 0 ? 1 : repeat; n > 0 && out.size() < total; --n) {
        row.push_back(static_cast<std::uint8_t>(v));
        if (row.size() == row_nibbles) finish_row();
      }
      repeat = 0;
    } else if (c == ',' || c == '!') {
      // Full rows are flushed at once, so the row is shorter than row_nibbles here and resize only
      // adds to it. Straight after a flush it is empty, and the sign makes a whole row.
      row.resize(row_nibbles, c == '!' ? 0xF : 0);
      finish_row();
      repeat = 0;
    } else if (c == ':') {
      // A whole row again; in the middle of a row it completes the row from the previous one.
      for (size_t i = row.size(); i < row_nibbles; ++i) row.push_back(previous[i]);
      finish_row();
      repeat = 0;
    }
    // Anything else (blanks, line ends) is not data.
  }
  // Leftover digits become bytes, an odd one padded with 0 (A, B, C give AB C0). The row is not
  // filled up, so missing data shows as too few bytes in decode_graphic.
  if (!row.empty() && out.size() < total) {
    if (row.size() % 2 == 1) row.push_back(0);
    for (size_t i = 0; i + 1 < row.size() && out.size() < total; i += 2) {
      out.push_back(static_cast<std::uint8_t>(row[i] << 4 | row[i + 1]));
    }
  }
  return out;
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Each character adds six bits, and a byte leaves once eight are held: two characters hold 12, so
// one byte goes out and 4 bits stay. Bits left at the end are dropped. A character outside the
// alphabet, a line break included, makes the whole text fail.
std::optional<Bytes> decode_base64(std::string_view text) {
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t bits = 0;
  int count = 0;
  size_t i = 0;
  for (; i < text.size() && text[i] != '='; ++i) {
    int v = base64_value(text[i]);
    if (v < 0) return std::nullopt;
    bits = bits << 6 | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  for (; i < text.size(); ++i) {
    if (text[i] != '=') return std::nullopt;
  }
  return out;
}

// Inflates at most `limit` bytes and one more, so that a bomb is stopped early.
std::optional<Bytes> inflate_bounded(const Bytes& in, size_t limit) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  Bytes out(limit + 1);
  stream.next_in = const_cast<Bytef*>(in.data());
  stream.avail_in = static_cast<uInt>(in.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  int status = inflate(&stream, Z_FINISH);
  size_t produced = out.size() - stream.avail_out;
  // Released before the status is judged, so that both ways out free zlib's state.
  inflateEnd(&stream);
  // Z_BUF_ERROR with a full buffer means there was more output to come, which is accepted because
  // the caller cuts the excess. With room left, the input ended early and is refused.
  if (status != Z_STREAM_END && !(status == Z_BUF_ERROR && produced == out.size())) {
    return std::nullopt;
  }
  out.resize(produced);
  return out;
}

std::string declared_given(long long total, size_t given) {
  return std::to_string(total) + " bytes declared, " + std::to_string(given) + " given";
}

}  // namespace

// Runs over the base64 characters, not the decoded bytes, high bit first from a start of 0. The
// text 123456789 gives 0x31C3.
std::uint16_t graphic_crc(std::string_view base64_text) {
  std::uint16_t crc = 0;
  for (char c : base64_text) {
    crc ^= static_cast<std::uint16_t>(static_cast<std::uint8_t>(c) << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

GraphicResult decode_graphic(std::string_view data, bool binary, long long total,
                             long long row_bytes) {
  GraphicResult result;
  if (total <= 0 || row_bytes <= 0) {
    result.error = "no size declared";
    return result;
  }
  if (total > kMaxGraphicBytes) {
    result.error = std::to_string(total) + " bytes declared, more than " +
                   std::to_string(kMaxGraphicBytes) + " drawn";
    return result;
  }
  // A row longer than the graphic shrinks to a single row of total bytes.
  if (row_bytes > total) row_bytes = total;
  const size_t size = static_cast<size_t>(total);
  Bytes bytes;
  if (binary) {
    bytes.assign(data.begin(), data.begin() + static_cast<long>(std::min(data.size(), size)));
  } else {
    size_t start = data.find_first_not_of(" \r\n");
    std::string_view trimmed = start == std::string_view::npos ? "" : data.substr(start);
    bool z64 = trimmed.starts_with(":Z64:");
    if (z64 || trimmed.starts_with(":B64:")) {
      std::string_view block = trimmed.substr(5);
      size_t colon = block.find(':');
      std::string_view text = block.substr(0, colon);
      // The CRC covers the base64 text alone, so blanks and line ends before the colon are taken
      // off first.
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
      }
      if (colon == std::string_view::npos) {
        result.error = "no CRC after the base64 data";
        return result;
      }
      std::string_view crc_text = block.substr(colon + 1, 4);
      unsigned crc = 0;
      // Exactly four hex digits are needed; a bad digit counts as 0 only to let the loop finish,
      // since crc_ok already refuses it.
      bool crc_ok = crc_text.size() == 4;
      for (char c : crc_text) {
        int v = hex_value(c);
        if (v < 0) crc_ok = false;
        crc = crc << 4 | static_cast<unsigned>(v < 0 ? 0 : v);
      }
      if (!crc_ok || crc != graphic_crc(text)) {
        result.error = "CRC " + std::string(crc_text) + " does not match the data";
        return result;
      }
      std::optional<Bytes> decoded = decode_base64(text);
      if (!decoded) {
        result.error = "bad base64 data";
        return result;
      }
      if (z64) {
        decoded = inflate_bounded(*decoded, size);
        if (!decoded) {
          result.error = "bad compressed (zlib) data";
          return result;
        }
      }
      bytes = std::move(*decoded);
      // Surplus bytes are dropped, while a shortage fails below.
      if (bytes.size() > size) bytes.resize(size);
    } else {
      bytes = decode_hex(trimmed, size, static_cast<size_t>(row_bytes));
    }
  }
  if (bytes.size() < size) {
    result.error = declared_given(total, bytes.size());
    return result;
  }
  const size_t row = static_cast<size_t>(row_bytes);
  // Rounds up, so that a short last row gets its own line: 10 bytes at 4 a row make 3 rows, the
  // last half blank.
  const int rows = static_cast<int>((size + row - 1) / row);
  result.picture = Canvas::blank(static_cast<int>(row * 8), rows);
  for (size_t i = 0; i < size; ++i) {
    const int y = static_cast<int>(i / row);
    const int x0 = static_cast<int>(i % row) * 8;
    for (int bit = 0; bit < 8; ++bit) {
      // The high bit is the leftmost dot. At 4 bytes a row, byte 5 starts at x 8 in row 1, and a
      // value of 0xA0 marks x 8 and 10.
      if (bytes[i] & (0x80 >> bit)) result.picture.mark(x0 + bit, y);
    }
  }
  return result;
}

}  // namespace sim::render
