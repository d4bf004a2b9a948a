/*
 * Joins the results of repeated reads into one reply, ending at an empty or timed-out read and
 * failing on other errors or excess length.
 */
#include "usb/reply_loop.h"

#include <libusb.h>

#include "usb/usb_error.h"

namespace tagpush::usb {

std::string collect_reply(const std::function<ReadOutcome()>& read_once, std::size_t limit) {
  std::string reply;
  for (;;) {
    ReadOutcome read = read_once();
    if (read.code != LIBUSB_SUCCESS && read.code != LIBUSB_ERROR_TIMEOUT) {
      throw usb_error("cannot read from the printer", read.code);
    }
    // Bytes that came before a time-out were received all the same.
    reply += read.bytes;
    // Tested before the loop can end, so an oversized last piece fails too; exactly `limit` bytes
    // pass.
    if (reply.size() > limit) {
      throw Error("the printer's reply is longer than " + std::to_string(limit >> 20) + " MiB");
    }
    if (read.code == LIBUSB_ERROR_TIMEOUT || read.bytes.empty()) return reply;
  }
}

}  // namespace tagpush::usb
