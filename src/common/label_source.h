#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/unique_fd.h"

// The label file of a run, as each printer gets it: what reading the input to its end gives,
// then a line feed when that does not end in one. A regular file whose size tells its length is
// read from the disk for each printer: up to kWholeReadLimit read whole when the printer's label
// is opened and sent from memory, larger streamed and never held whole; any other input (a pipe,
// a FIFO, a terminal, a character device, a regular file that reports size 0 or a size its
// content does not match, as under /proc and /sys) is read once, at its first use, and held for
// the run.
namespace tagpush {

/// The most input that is held in memory (256 MiB); larger input fails the run.
inline constexpr std::uint64_t kHeldInputLimit = std::uint64_t{256} << 20;

/// The largest regular file that is read whole for each printer (8 MiB: far above a label with
/// logos), so that a change while it goes out cannot mix or cut what the printer gets.
inline constexpr std::uint64_t kWholeReadLimit = std::uint64_t{8} << 20;

/// How many times a whole read is made when the file moved while it was read, before the label
/// fails as changed.
inline constexpr int kWholeReadAttempts = 3;

/// Whether a line feed goes after an input whose last byte is `last` (none: an empty input).
bool needs_line_feed(std::optional<char> last);

/// One piece of held input, read straight into storage that is not filled beforehand.
struct HeldPiece {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  /// The bytes read into the piece.
  std::string_view view() const { return {bytes.get(), size}; }
};

/// The bytes of an input that is held, in pieces so that holding it never takes a second copy.
using HeldInput = std::vector<HeldPiece>;

/// Where a label's bytes go: a USB printer's OUT endpoint, a print connection, a test's string.
class LabelSink {
 public:
  virtual ~LabelSink() = default;
  /// Takes the next bytes, in order.
  virtual void write(std::string_view bytes) = 0;
  /// May take the first `size` bytes of the regular file `fd`, read from its start whatever its
  /// offset, by a copy of its own (the kernel's file-to-socket copy); returns how many it took.
  /// The label reads and writes the rest itself, so a copy may stop short anywhere: where the
  /// file ends or cannot be read, the label finds out and says so. By default it takes none.
  virtual std::uint64_t copy_file(int fd, std::uint64_t size);
  /// Called after the last byte: returns once the receiver has taken every byte.
  virtual void finish() {}
  /// Whether a failure before the finish reaches the printer as a failed job (a print
  /// connection is reset, its queued bytes dropped) rather than as a label cut short (a USB
  /// printer takes whatever came for a whole job). By default it does not.
  virtual bool aborts_unfinished() const { return false; }
};

/// What identifies a regular file's content at one moment: a rewrite in place changes the
/// modification time, even at the same size. The change time is not part of it: a rename over
/// the path, a chmod, a chown or a new hard link move it while the bytes read through the open
/// descriptor stay as they were.
struct FileStamp {
  std::uint64_t size = 0;
  timespec modified{};
};

/// One printer's label: the payload streamed from an open regular file or given from the held
/// input, under the same rules for every transport.
class Label {
 public:
  /// Streams the regular file `fd`, stamped `stamp` when it was opened, whose line feed
  /// decision is made already.
  Label(std::string path, UniqueFd fd, const FileStamp& stamp, bool line_feed);
  /// Gives out the held input, which must outlive the label.
  Label(std::string path, const HeldInput& held, bool line_feed);
  /// Gives out a file's content, read whole for this label alone.
  Label(std::string path, HeldPiece whole, bool line_feed);

  /// The number of bytes sent: the input's size plus the appended line feed.
  std::uint64_t count() const { return input_size_ + (line_feed_ ? 1 : 0); }
  /// Whether the input is held (read once for the run) rather than read from the disk for this
  /// label.
  bool held() const { return held_ != nullptr; }
  /// Whether the bytes are streamed from the disk as they are sent (a file past the whole-read
  /// limit).
  bool streamed() const { return fd_.get() >= 0; }

  /// Sends the payload into `sink` (the input, then the line feed if one is due) and has it
  /// finish. A streamed file must then still be the file that was opened (size and
  /// modification time): one that changed meanwhile fails, so that a label made of two
  /// versions is never reported as sent. The check comes once the send is complete and never
  /// stops it midway: the printer gets all the file gave, its line feed included when the file
  /// did not end early, before the print fails. Throws Error naming the path when the file
  /// cannot be read or changed; whatever the sink throws passes through.
  void send(LabelSink& sink);

 private:
  /// Sends the file's bytes; false when it ended before its size.
  bool send_file(LabelSink& sink);
  void check_unchanged() const;

  std::string path_;
  UniqueFd fd_;
  const HeldInput* held_ = nullptr;
  HeldPiece whole_;
  FileStamp opened_;
  std::uint64_t input_size_ = 0;
  bool line_feed_ = false;
};

/// The label input of one run, named by its path; nothing is opened until the first printer
/// asks for it, so failures come in the same place as before a printer gets its bytes.
class LabelSource {
 public:
  /// Reads a regular file up to `whole_read_limit` bytes whole for each label.
  explicit LabelSource(std::string path, std::uint64_t whole_read_limit = kWholeReadLimit)
      : path_(std::move(path)), whole_read_limit_(whole_read_limit) {}

  /// The label for the next printer: a regular file opened anew (read whole now when within the
  /// limit: the file's size and its modification and change times must be the same before and
  /// after the read, which is made again, kWholeReadAttempts times at most, while they are not;
  /// then it fails with changed_text), or the held input, read at the first call. A failure to
  /// read held input is remembered and thrown again at every call, so each printer reports it as
  /// its own. Throws Error.
  Label open();

  /// The path as the user gave it.
  const std::string& path() const { return path_; }

 private:
  /// Reads `fd` to its end and holds it for the run; remembers a failure.
  Label hold(int fd);
  /// Reads the regular file `fd` whole, as open() tells.
  Label read_whole(int fd);

  std::string path_;
  std::uint64_t whole_read_limit_;
  std::optional<HeldInput> held_;
  std::optional<std::string> held_failure_;
};

/// The failure text for input past the held limit.
std::string too_large_text(const std::string& path);

/// The failure text for a file that changed while it was read whole, or, streamed, between its
/// opening and the end of a send.
std::string changed_text(const std::string& path);

/// Reads all of `fd` into pieces; fails past `limit` bytes with too_large_text. Throws Error.
HeldInput read_held_input(int fd, const std::string& path, std::uint64_t limit = kHeldInputLimit);

}  // namespace tagpush
