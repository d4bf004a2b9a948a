#pragma once

// The exit statuses of tagpush, one constant for each; the man page documents each of them
// (EXIT STATUS), and a test holds the two to the same set.
namespace tagpush::exit_status {

/// The job was done, or the help screen or the hint line was shown.
inline constexpr int kDone = 0;
/// A mode's own failure: no printer, a printer or address that failed, and the like.
inline constexpr int kFailed = 1;
/// The command line was refused, or an unknown Wi-Fi action.
inline constexpr int kRefused = 2;
/// A failure that nothing caught.
inline constexpr int kUncaughtFailure = 3;

}  // namespace tagpush::exit_status
