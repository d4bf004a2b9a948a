#include "net/print_job.h"

#include "common/error.h"
#include "common/output.h"
#include "common/text.h"
#include "net/print_connection.h"
#include "net/socket_error.h"

namespace tagpush::net {

std::string sent_report(std::uint64_t count, std::string_view model, std::string_view serial) {
  std::string line = "Sent " + std::to_string(count) + " bytes to printer: ";
  line += text::escape_controls(model);
  line += ", Serial=";
  line += text::escape_controls(serial);
  return line;
}

void send_and_receive(const std::string& ip, const sockaddr_in& address, const Identity& printer,
                      LabelSource& source, Seconds timeout) {
  Label label = source.open();
  // Reported before the connection opens: the line says what is sent, not that it arrived.
  report(sent_report(label.count(), printer.model, printer.serial));
  try {
    // Not looked up again: a name that has moved meanwhile would send the label to a device
    // that was never asked.
    PrintConnection connection(TcpSocket::connect(address, timeout), timeout);
    // A failure of the file is the label's own Error and passes on as it is.
    label.send(connection);
    // Only now, every byte acknowledged and the label's checks passed, is the close an ordinary
    // one; any failure before leaves the connection to abort as it goes.
    connection.close();
  } catch (const SocketError& failure) {
    const int port = ntohs(address.sin_port);
    throw Error("Could not print to " + ip + " port " + std::to_string(port) + ": " +
                text::escape_controls(failure.what()));
  }
}

}  // namespace tagpush::net
