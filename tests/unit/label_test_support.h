#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "common/label_source.h"
#include "common/unique_fd.h"

// Label inputs for the unit tests: regular files and pipes.
namespace tagpush::testing {

/// A regular file with the given bytes in a fresh temporary directory, removed when it goes.
class TempLabel {
 public:
  explicit TempLabel(const std::string& content) {
    char pattern[] = "/tmp/tagpush-label-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    path_ = dir_ + "/label.zpl";
    write(content, O_TRUNC);
  }
  TempLabel(const TempLabel&) = delete;
  TempLabel& operator=(const TempLabel&) = delete;
  ~TempLabel() {
    std::remove(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  const std::string& path() const { return path_; }
  /// Adds bytes at the end of the file.
  void append(const std::string& bytes) { write(bytes, O_APPEND); }
  /// Cuts the file to `size` bytes.
  void truncate(off_t size) {
    if (::truncate(path_.c_str(), size) != 0) throw std::runtime_error("truncate failed");
  }

 private:
  void write(const std::string& bytes, int mode) {
    UniqueFd fd(::open(path_.c_str(), O_WRONLY | O_CREAT | mode, 0600));
    if (!fd ||
        ::write(fd.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("cannot write " + path_);
    }
  }
  std::string dir_;
  std::string path_;
};

/// A pipe that already holds `content` and whose writing end is closed; `path()` names its
/// reading end the way a shell's `<(...)` does.
class FilledPipe {
 public:
  explicit FilledPipe(const std::string& content) {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
    read_end_.reset(ends[0]);
    UniqueFd write_end(ends[1]);
    if (::write(write_end.get(), content.data(), content.size()) !=
        static_cast<ssize_t>(content.size())) {
      throw std::runtime_error("content larger than the pipe holds");
    }
  }
  std::string path() const { return "/dev/fd/" + std::to_string(read_end_.get()); }
  int fd() const { return read_end_.get(); }

 private:
  UniqueFd read_end_;
};

/// Everything a label gives out, read in pieces of `piece` bytes.
inline std::string read_whole(Label& label, std::size_t piece = 4096) {
  std::string all;
  std::string buffer(piece, '\0');
  while (std::size_t n = label.read(buffer.data(), piece)) all.append(buffer.data(), n);
  return all;
}

}  // namespace tagpush::testing
