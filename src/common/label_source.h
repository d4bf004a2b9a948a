#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/unique_fd.h"

// The label file of a run, as each printer gets it: the input's bytes, then a line feed when the
// input does not end in one. A regular file is read from the disk for each printer and never
// held whole; any other input (a pipe, a FIFO, a terminal, a character device) can be read only
// once, so it is read at its first use and held for the rest of the run.
namespace tagpush {

/// The most input that is held in memory (256 MiB); larger input fails the run.
inline constexpr std::uint64_t kHeldInputLimit = std::uint64_t{256} << 20;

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

/// One printer's label: the payload read from an open regular file or from the held input.
/// Throws Error, naming the path, when the file cannot be read or its size changes.
class Label {
 public:
  /// Streams the regular file `fd` of `size` bytes whose line feed decision is made already.
  Label(std::string path, UniqueFd fd, std::uint64_t size, bool line_feed);
  /// Gives out the held input, which must outlive the label.
  Label(std::string path, const HeldInput& held, bool line_feed);

  /// The number of bytes sent: the input's size plus the appended line feed.
  std::uint64_t count() const { return input_size_ + (line_feed_ ? 1 : 0); }
  /// The size of the input alone.
  std::uint64_t input_size() const { return input_size_; }
  /// Whether a line feed is appended.
  bool line_feed() const { return line_feed_; }
  /// The open regular file, or -1 when the input is held.
  int file() const { return fd_.get(); }
  /// The held input's pieces (none for a regular file).
  const HeldInput& held() const { return held_ != nullptr ? *held_ : kNothingHeld; }

  /// Copies the next bytes of the payload into `into`, filling it unless the payload ends first;
  /// returns how many were copied, 0 at the end.
  std::size_t read(char* into, std::size_t most);

  /// Fails unless the regular file still has the size it had when it was opened; a send calls
  /// it once every byte has gone, so a file that grew meanwhile is not reported as sent.
  void check_size_unchanged() const;
  /// The failure of a file that changed size while it was sent.
  [[noreturn]] void fail_changed_size() const;

 private:
  static const HeldInput kNothingHeld;

  std::size_t read_file(char* into, std::size_t most);
  std::size_t read_held(char* into, std::size_t most);

  std::string path_;
  UniqueFd fd_;
  const HeldInput* held_ = nullptr;
  std::uint64_t input_size_ = 0;
  bool line_feed_ = false;
  std::uint64_t offset_ = 0;      // bytes of the input given out so far
  std::size_t piece_ = 0;         // held input: the piece being given out
  std::size_t piece_offset_ = 0;  // and the bytes of it given out already
  bool line_feed_given_ = false;
};

/// The label input of one run, named by its path; nothing is opened until the first printer
/// asks for it, so failures come in the same place as before a printer gets its bytes.
class LabelSource {
 public:
  explicit LabelSource(std::string path) : path_(std::move(path)) {}

  /// The label for the next printer: a regular file opened anew, or the held input, read at the
  /// first call. A failure to read held input is remembered and thrown again at every call, so
  /// each printer reports it as its own. Throws Error.
  Label open();

  /// The path as the user gave it.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::optional<HeldInput> held_;
  std::optional<std::string> held_failure_;
};

/// The failure text for input past the held limit.
std::string too_large_text(const std::string& path);

/// Reads all of `fd` into pieces; fails past `limit` bytes with too_large_text. Throws Error.
HeldInput read_held_input(int fd, const std::string& path, std::uint64_t limit = kHeldInputLimit);

}  // namespace tagpush
