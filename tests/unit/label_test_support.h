#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/label_source.h"
#include "common/unique_fd.h"

// Label inputs for the unit tests: regular files and pipes.
namespace tagpush::testing {

/// `size` bytes of `cycle` over and over. Built a cycle at a time: a byte at a time takes
/// minutes for a label of megabytes in an unoptimised test program under an emulator.
inline std::string cycled_bytes(std::size_t size, std::string_view cycle) {
  std::string bytes;
  bytes.reserve(size);
  while (bytes.size() + cycle.size() <= size) bytes += cycle;
  bytes += cycle.substr(0, size - bytes.size());
  return bytes;
}

/// The cycle of `period` bytes whose byte i is i * step modulo period.
inline std::string stepped_cycle(int period, int step) {
  std::string cycle;
  for (int i = 0; i < period; ++i) cycle += static_cast<char>(i * step % period);
  return cycle;
}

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
    std::remove(link_path().c_str());
    ::rmdir(dir_.c_str());
  }
  const std::string& path() const { return path_; }
  /// Adds bytes at the end of the file.
  void append(const std::string& bytes) { write(bytes, O_APPEND); }
  /// Writes `bytes` over the file's start, in place: the same file, its size unchanged when
  /// `bytes` is no longer than it.
  void overwrite(const std::string& bytes) { write(bytes, 0); }
  /// Writes `bytes` over the start, then puts the modification time back as it was (touch -r).
  void overwrite_keeping_time(const std::string& bytes) {
    struct stat before {};
    ::stat(path_.c_str(), &before);
    overwrite(bytes);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ::utimensat(AT_FDCWD, path_.c_str(), times, 0);
  }

  /// Sets the file's modification time an hour back, so that any later write shows in it
  /// whatever the clock's granularity.
  void age() {
    timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    if (::utimensat(AT_FDCWD, path_.c_str(), times, 0) != 0) {
      throw std::runtime_error("utimensat failed");
    }
  }
  /// Cuts the file to `size` bytes.
  void truncate(off_t size) {
    if (::truncate(path_.c_str(), size) != 0) throw std::runtime_error("truncate failed");
  }
  /// Puts a new file with `bytes` in the file's place by a rename, as editors save: the old
  /// file, still open elsewhere, keeps its bytes.
  void replace(const std::string& bytes) {
    const std::string renewed = dir_ + "/label.new";
    UniqueFd fd(::open(renewed.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    if (!fd ||
        ::write(fd.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        ::rename(renewed.c_str(), path_.c_str()) != 0) {
      throw std::runtime_error("cannot replace " + path_);
    }
  }
  /// Gives the file a second name beside it (removed with the folder).
  void link_again() {
    if (::link(path_.c_str(), link_path().c_str()) != 0) throw std::runtime_error("link failed");
  }

 private:
  void write(const std::string& bytes, int mode) {
    UniqueFd fd(::open(path_.c_str(), O_WRONLY | O_CREAT | mode, 0600));
    if (!fd ||
        ::write(fd.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      throw std::runtime_error("cannot write " + path_);
    }
  }
  std::string link_path() const { return dir_ + "/label.link"; }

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

/// A sink that keeps every byte. Its file copy takes at most `copy_limit` bytes (read with
/// pread, as the kernel's copy reads), so a test can stop it short anywhere; `on_write` runs
/// after each write.
class StringSink : public LabelSink {
 public:
  explicit StringSink(std::uint64_t copy_limit = 0) : copy_limit_(copy_limit) {}
  void write(std::string_view bytes) override {
    received.append(bytes);
    ++writes;
    if (on_write) on_write();
  }
  std::uint64_t copy_file(int fd, std::uint64_t size) override {
    std::string bytes(static_cast<std::size_t>(std::min(size, copy_limit_)), '\0');
    ssize_t got = ::pread(fd, bytes.data(), bytes.size(), 0);
    if (got <= 0) return 0;
    received.append(bytes.data(), static_cast<std::size_t>(got));
    return static_cast<std::uint64_t>(got);
  }
  void finish() override { ++finishes; }

  std::string received;
  int writes = 0;
  int finishes = 0;
  std::function<void()> on_write;

 private:
  std::uint64_t copy_limit_;
};

/// Everything a label sends into a sink whose copy takes at most `copy_limit` bytes.
inline std::string sent_bytes(Label& label, std::uint64_t copy_limit = 0) {
  StringSink sink(copy_limit);
  label.send(sink);
  return sink.received;
}

}  // namespace tagpush::testing
