#include "common/label_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/error.h"

namespace tagpush {
namespace {

// Files past 2 GiB are sent whole on 32-bit machines too (the build asks for _FILE_OFFSET_BITS=64).
static_assert(sizeof(off_t) == 8, "a label file's offsets need a 64-bit off_t");

// Held input grows by pieces of this size; a piece is never copied once filled.
constexpr std::size_t kHeldPieceSize = std::size_t{1} << 20;

Error file_error(int error, const std::string& path) {
  return Error(std::string(std::strerror(error)) + ": '" + path + "'");
}

Error changed_size_error(const std::string& path) {
  return Error("the file changed size while it was sent: '" + path + "'");
}

// One read that is retried when a signal interrupts it; throws on any other failure.
std::size_t read_some(int fd, char* into, std::size_t most, const std::string& path) {
  for (;;) {
    ssize_t n = ::read(fd, into, most);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw file_error(errno, path);
  }
}

}  // namespace

const HeldInput Label::kNothingHeld;

bool needs_line_feed(std::optional<char> last) {
  return !last || *last != '\n';
}

std::string too_large_text(const std::string& path) {
  return "the input is larger than " + std::to_string(kHeldInputLimit >> 20) + " MiB: '" + path +
         "'";
}

HeldInput read_held_input(int fd, const std::string& path, std::uint64_t limit) {
  HeldInput pieces;
  std::uint64_t total = 0;
  for (;;) {
    if (pieces.empty() || pieces.back().size == kHeldPieceSize) {
      pieces.push_back({std::make_unique_for_overwrite<char[]>(kHeldPieceSize), 0});
    }
    HeldPiece& piece = pieces.back();
    // Never asks for more than one byte past the limit, so no more than that is ever held.
    auto room = static_cast<std::size_t>(
        std::min<std::uint64_t>(kHeldPieceSize - piece.size, limit + 1 - total));
    std::size_t got = read_some(fd, piece.bytes.get() + piece.size, room, path);
    if (got == 0) break;
    piece.size += got;
    total += got;
    if (total > limit) throw Error(too_large_text(path));
  }
  if (pieces.back().size == 0) pieces.pop_back();
  return pieces;
}

Label::Label(std::string path, UniqueFd fd, std::uint64_t size, bool line_feed)
    : path_(std::move(path)), fd_(std::move(fd)), input_size_(size), line_feed_(line_feed) {}

Label::Label(std::string path, const HeldInput& held, bool line_feed)
    : path_(std::move(path)), held_(&held), line_feed_(line_feed) {
  for (const HeldPiece& piece : held) input_size_ += piece.size;
}

std::size_t Label::read(char* into, std::size_t most) {
  std::size_t copied = 0;
  if (offset_ < input_size_) {
    copied = held_ != nullptr ? read_held(into, most) : read_file(into, most);
    offset_ += copied;
    if (offset_ == input_size_ && held_ == nullptr) check_size_unchanged();
  }
  if (offset_ == input_size_ && line_feed_ && !line_feed_given_ && copied < most) {
    into[copied++] = '\n';
    line_feed_given_ = true;
  }
  return copied;
}

std::size_t Label::read_file(char* into, std::size_t most) {
  std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(most, input_size_ - offset_));
  std::size_t copied = 0;
  while (copied < wanted) {
    std::size_t got = read_some(fd_.get(), into + copied, wanted - copied, path_);
    if (got == 0) fail_changed_size();  // the file ended before its size
    copied += got;
  }
  return copied;
}

std::size_t Label::read_held(char* into, std::size_t most) {
  std::size_t copied = 0;
  while (copied < most && piece_ < held_->size()) {
    const HeldPiece& piece = (*held_)[piece_];
    std::size_t n = std::min(most - copied, piece.size - piece_offset_);
    std::memcpy(into + copied, piece.bytes.get() + piece_offset_, n);
    copied += n;
    piece_offset_ += n;
    if (piece_offset_ == piece.size) {
      ++piece_;
      piece_offset_ = 0;
    }
  }
  return copied;
}

void Label::check_size_unchanged() const {
  if (held_ != nullptr) return;
  struct stat status {};
  if (::fstat(fd_.get(), &status) < 0) throw file_error(errno, path_);
  if (static_cast<std::uint64_t>(status.st_size) != input_size_) fail_changed_size();
}

void Label::fail_changed_size() const {
  throw changed_size_error(path_);
}

Label LabelSource::open() {
  // Input found not to be a regular file is never opened again: a second open of a FIFO would
  // wait for a writer that has gone.
  if (held_failure_) throw Error(*held_failure_);
  if (held_) {
    std::optional<char> last;
    if (!held_->empty()) last = held_->back().view().back();
    return Label(path_, *held_, needs_line_feed(last));
  }
  UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw file_error(errno, path_);
  struct stat status {};
  if (::fstat(fd.get(), &status) < 0) throw file_error(errno, path_);
  if (!S_ISREG(status.st_mode)) {
    try {
      held_ = read_held_input(fd.get(), path_);
    } catch (const Error& failure) {
      held_failure_ = failure.what();
      throw;
    }
    return open();
  }
  auto size = static_cast<std::uint64_t>(status.st_size);
  std::optional<char> last;
  if (size > 0) {
    char byte = 0;
    ssize_t n;
    while ((n = ::pread(fd.get(), &byte, 1, static_cast<off_t>(size - 1))) < 0 && errno == EINTR) {
    }
    if (n < 0) throw file_error(errno, path_);
    if (n == 0) throw changed_size_error(path_);
    last = byte;
  }
  return Label(path_, std::move(fd), size, needs_line_feed(last));
}

}  // namespace tagpush
