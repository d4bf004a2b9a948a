#include "net/answer_read.h"

#include <algorithm>
#include <sstream>

#include "net/socket_error.h"

namespace tagpush::net {
namespace {

// "10 s", "0.3 s": the deadline as the failure names it.
std::string seconds_text(Seconds deadline) {
  std::ostringstream text;
  text << deadline.count() << " s";
  return text.str();
}

}  // namespace

// A monotonic clock: a step of the wall clock must neither end a read early nor stretch it.
AnswerRead::AnswerRead(Seconds deadline, Clock::time_point start, Clock::duration quiet)
    : deadline_(deadline),
      quiet_(quiet),
      end_(start + std::chrono::duration_cast<Clock::duration>(deadline)),
      last_data_(Clock::now()),
      due_(last_data_) {}

bool AnswerRead::step(TcpSocket& socket, size_t most) {
  // A printer that never pauses for the quiet period would otherwise hold the exchange until
  // the size bound, days at a byte a tick.
  auto past_deadline = [&] {
    return SocketError("the printer's answer did not end within " + seconds_text(deadline_));
  };
  const size_t had = bytes_.size();
  for (;;) {
    // Read before the receive: when it finds nothing, nothing had come by then either, so a
    // pause of this process between the two cannot pass for the printer's silence.
    const Clock::time_point before = Clock::now();
    switch (socket.receive(bytes_, kLargestReceive)) {
      case Received::kData:
        if (bytes_.size() > kLargestAnswer) {
          throw SocketError("the answer is larger than " + std::to_string(kLargestAnswer >> 20) +
                            " MiB");
        }
        last_data_ = Clock::now();
        if (last_data_ >= end_) throw past_deadline();
        if (bytes_.size() - had >= most) {
          due_ = last_data_;
          return false;
        }
        break;
      case Received::kClosed:
        return true;
      case Received::kNothing: {
        Clock::duration silence = before - last_data_;
        if (silence > quiet_) return true;
        const Clock::time_point now = Clock::now();
        if (now >= end_) throw past_deadline();
        // The silence test runs again only after a receive that found nothing; data that comes
        // meanwhile is taken as soon as the caller sees the socket readable.
        Clock::duration left = std::min<Clock::duration>(quiet_ - silence, end_ - now);
        due_ = now + std::max<Clock::duration>(left, std::chrono::milliseconds(1));
        return false;
      }
    }
  }
}

}  // namespace tagpush::net
