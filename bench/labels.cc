/*
 * Creates a uniquely named temporary folder, fills it with label files of requested sizes and
 * removes both when the object goes. Paths are remembered as files are opened, because the folder
 * can only be removed once it is empty.
 */
#include "labels.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace bench {
namespace {

constexpr size_t kChunk = size_t{1} << 20;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

Scratch::Scratch() {
  const char* tmp = std::getenv("TMPDIR");
  std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (tmp != nullptr ? tmp : "/tmp");
  std::string pattern = base + "/tagpush-bench.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
  }
  dir_ = pattern;
}

Scratch::~Scratch() {
  for (const std::string& path : written_) ::unlink(path.c_str());
  ::rmdir(dir_.c_str());
}

std::string Scratch::label(size_t size) {
  std::string path = dir_ + "/label-" + std::to_string(size) + ".zpl";
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot write " + path);
  // Noted before the first write, so a file left incomplete by a failed write is still removed.
  written_.push_back(path);
  const std::string line = "^XA^FO40,40^A0N,36,36^FDbench label^FS^XZ\n";
  std::string chunk;
  while (chunk.size() < kChunk) chunk += line;
  for (size_t left = size; left > 0;) {
    const size_t piece = std::min(left, kChunk);
    left -= piece;
    // Only the last piece is patched: 64 bytes are one 42-byte line and 22 bytes of the next, the
    // last overwritten with the line feed.
    if (left == 0) chunk[piece - 1] = '\n';
    if (std::fwrite(chunk.data(), 1, piece, file.get()) != piece) {
      throw std::runtime_error("cannot write " + path);
    }
  }
  return path;
}

}  // namespace bench
