#include "common/label_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/error.h"
#include "common/platform.h"
#include "common/standard_streams.h"
#include "common/system_text.h"

namespace tagpush {
namespace {

// Files past 2 GiB are sent whole on 32-bit machines too (the build asks for _FILE_OFFSET_BITS=64).
static_assert(sizeof(off_t) == 8, "a label file's offsets need a 64-bit off_t");

// Held input grows by pieces of this size; a piece is never copied once filled.
constexpr std::size_t kHeldPieceSize = std::size_t{1} << 20;
// A streamed file that the sink does not copy itself is read and written in pieces of this size.
constexpr std::size_t kStreamPieceSize = std::size_t{1} << 16;

Error file_error(int error, const std::string& path) {
  return Error(system_text(error) + ": '" + path + "'");
}

// One read that is retried when a signal interrupts it; throws on any other failure.
std::size_t read_some(int fd, char* into, std::size_t most, const std::string& path) {
  for (;;) {
    ssize_t n = ::read(fd, into, most);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw file_error(errno, path);
  }
}

// The same at `offset`, leaving the file's own offset alone.
std::size_t read_at(int fd, char* into, std::size_t most, std::uint64_t offset,
                    const std::string& path) {
  for (;;) {
    ssize_t n = ::pread(fd, into, most, static_cast<off_t>(offset));
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) throw file_error(errno, path);
  }
}

FileStamp stamp_of(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_size), platform::modified_time(status)};
}

bool same_stamp(const FileStamp& a, const FileStamp& b) {
  return a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec;
}

struct stat status_of_open(int fd, const std::string& path) {
  struct stat status {};
  if (::fstat(fd, &status) < 0) throw file_error(errno, path);
  return status;
}

FileStamp stamp_of_open(int fd, const std::string& path) {
  return stamp_of(status_of_open(fd, path));
}

// Whether nothing that a write moves moved between two looks at a file.
bool unmoved(const struct stat& before, const struct stat& after) {
  const timespec a = platform::changed_time(before), b = platform::changed_time(after);
  return same_stamp(stamp_of(before), stamp_of(after)) && a.tv_sec == b.tv_sec &&
         a.tv_nsec == b.tv_nsec;
}

// Reads `fd` from its start into `piece` until it ends or the piece holds `most` bytes.
void read_from_start(int fd, HeldPiece& piece, std::size_t most, const std::string& path) {
  while (piece.size < most) {
    std::size_t got =
        read_at(fd, piece.bytes.get() + piece.size, most - piece.size, piece.size, path);
    if (got == 0) return;
    piece.size += got;
  }
}

}  // namespace

std::uint64_t LabelSink::copy_file(int /*fd*/, std::uint64_t /*size*/) {
  return 0;
}

bool needs_line_feed(std::optional<char> last) {
  return !last || *last != '\n';
}

std::string too_large_text(const std::string& path) {
  return "the input is larger than " + std::to_string(kHeldInputLimit >> 20) + " MiB: '" + path +
         "'";
}

std::string changed_text(const std::string& path) {
  return "the file changed while it was sent: '" + path + "'";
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

Label::Label(std::string path, UniqueFd fd, const FileStamp& stamp, bool line_feed)
    : path_(std::move(path)),
      fd_(std::move(fd)),
      opened_(stamp),
      input_size_(stamp.size),
      line_feed_(line_feed) {}

Label::Label(std::string path, const HeldInput& held, bool line_feed)
    : path_(std::move(path)), held_(&held), line_feed_(line_feed) {
  for (const HeldPiece& piece : held) input_size_ += piece.size;
}

Label::Label(std::string path, HeldPiece whole, bool line_feed)
    : path_(std::move(path)), whole_(std::move(whole)), line_feed_(line_feed) {
  input_size_ = whole_.size;
}

void Label::send(LabelSink& sink) {
  bool whole = true;
  if (held_ != nullptr) {
    for (const HeldPiece& piece : *held_) sink.write(piece.view());
  } else if (!streamed()) {
    // Read whole already: nothing the file goes through now can reach this printer.
    if (whole_.size > 0) sink.write(whole_.view());
  } else {
    whole = send_file(sink);
  }
  // A file that ended early gets nothing added behind what it held.
  if (whole && line_feed_) sink.write("\n");
  // A change seen by now, where the sink can still mark the job as failed, fails it before the
  // printer is told that the label is complete.
  if (streamed() && sink.aborts_unfinished()) check_unchanged();
  sink.finish();
  if (streamed()) {
    // Only now, with the send complete: a change found midway would leave the printer holding a
    // label without its end, which can swallow the next one. After the finish, too: until the
    // receiver has every byte, a copy by the kernel may still be reading the file.
    check_unchanged();
    // Its stamp is the same, yet its content ended early: nothing changed that could be seen.
    if (!whole) throw Error("the file ended before its reported size: '" + path_ + "'");
  }
}

bool Label::send_file(LabelSink& sink) {
  std::uint64_t done = std::min(sink.copy_file(fd_.get(), input_size_), input_size_);
  if (done == input_size_) return true;
  auto buffer = std::make_unique_for_overwrite<char[]>(kStreamPieceSize);
  while (done < input_size_) {
    auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kStreamPieceSize, input_size_ - done));
    std::size_t got = read_at(fd_.get(), buffer.get(), want, done, path_);
    if (got == 0) return false;
    sink.write({buffer.get(), got});
    done += got;
  }
  return true;
}

void Label::check_unchanged() const {
  if (!same_stamp(stamp_of_open(fd_.get(), path_), opened_)) throw Error(changed_text(path_));
}

Label LabelSource::open() {
  // Descriptor 0 then stands in on /dev/null, whose empty content must not pass for the input.
  if (names_closed_standard_input(path_)) throw file_error(EBADF, path_);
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
  // A regular file of size 0 may be empty or generated as it is read (/proc): either way it
  // is read to its end once, like a pipe.
  if (!S_ISREG(status.st_mode) || status.st_size == 0) return hold(fd.get());
  const FileStamp stamp = stamp_of(status);
  // The last byte by the size, and one past it: a size that is not the content's length (files
  // of /sys report a page whatever they hold) makes the file one to read once, too.
  char tail[2];
  if (read_at(fd.get(), tail, sizeof tail, stamp.size - 1, path_) != 1) return hold(fd.get());
  if (stamp.size <= whole_read_limit_) return read_whole(fd.get());
  return Label(path_, std::move(fd), stamp, needs_line_feed(tail[0]));
}

Label LabelSource::read_whole(int fd) {
  for (int attempt = 0; attempt < kWholeReadAttempts; ++attempt) {
    const struct stat before = status_of_open(fd, path_);
    const auto size = static_cast<std::uint64_t>(before.st_size);
    // Cut to nothing or grown past the limit since it was opened: being rewritten, most likely.
    if (size == 0 || size > whole_read_limit_) continue;
    // One byte more than the size, so that content past it shows.
    const auto most = static_cast<std::size_t>(size) + 1;
    HeldPiece whole{std::make_unique_for_overwrite<char[]>(most), 0};
    read_from_start(fd, whole, most, path_);
    if (!unmoved(before, status_of_open(fd, path_))) continue;
    // Unmoved, yet shorter than its size: the file's own fault, told as for a streamed one.
    // Content past the size is left out, as it would be streamed.
    if (whole.size < size) throw Error("the file ended before its reported size: '" + path_ + "'");
    whole.size = static_cast<std::size_t>(size);
    const bool line_feed = needs_line_feed(whole.view().back());
    return Label(path_, std::move(whole), line_feed);
  }
  throw Error(changed_text(path_));
}

Label LabelSource::hold(int fd) {
  try {
    held_ = read_held_input(fd, path_);
  } catch (const Error& failure) {
    held_failure_ = failure.what();
    throw;
  }
  return open();
}

}  // namespace tagpush
