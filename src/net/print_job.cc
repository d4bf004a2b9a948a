#include "net/print_job.h"

#include "common/error.h"
#include "common/output.h"
#include "common/text.h"
#include "net/socket_error.h"

namespace tagpush::net {

std::string sent_report(size_t count, std::string_view model, std::string_view serial) {
  std::string line = "Sent " + std::to_string(count) + " bytes to printer: ";
  line += text::escape_controls(model);
  line += ", Serial=";
  line += text::escape_controls(serial);
  return line;
}

void send_label(TcpSocket& socket, Label& label, Seconds stall_limit) {
  if (label.file() >= 0) {
    if (socket.send_file(label.file(), label.input_size(), stall_limit) < label.input_size()) {
      label.fail_changed_size();
    }
    label.check_size_unchanged();
  } else {
    for (const HeldPiece& piece : label.held()) socket.send_all(piece.view(), stall_limit);
  }
  if (label.line_feed()) socket.send_all("\n", stall_limit);
}

void send_and_receive(const std::string& ip, int port, const Identity& printer, LabelSource& source,
                      Seconds timeout) {
  Label label = source.open();
  // Reported before the connection opens: the line says what is sent, not that it arrived.
  report(sent_report(label.count(), printer.model, printer.serial));
  try {
    TcpSocket socket = TcpSocket::connect(ip, port, timeout);
    send_label(socket, label, timeout);
    // Done only when the printer's side has taken every byte, not when the kernel here has.
    socket.finish_sending(timeout);
  } catch (const SocketError& failure) {
    throw Error("Could not print to " + ip + " port " + std::to_string(port) + ": " +
                text::escape_controls(failure.what()));
  }
}

}  // namespace tagpush::net
