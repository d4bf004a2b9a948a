#include "net/print_job.h"

#include <optional>

#include "common/error.h"
#include "common/output.h"
#include "common/text.h"
#include "net/identify.h"
#include "net/query.h"
#include "net/socket_error.h"

namespace tagpush::net {
namespace {

constexpr std::string_view kNotReached = "Could not connect to IP";
constexpr std::string_view kTurnedAway = "Your printer is not network supported";

// Serial first; the configuration dump only when the serial does not show a network printer.
std::optional<Identity> identify(const std::string& ip) {
  std::optional<std::string> answer = IPGetSerial(ip, kPrinterPort);
  if (!answer || answer->empty()) {
    report(kNotReached);
    return std::nullopt;
  }
  SerialCheck check = check_serial_answer(*answer);
  if (check.identity) return check.identity;
  std::optional<std::string> dump = IPGetAllconfig(ip, kPrinterPort);
  if (!dump) {
    report(kNotReached);
    return std::nullopt;
  }
  std::optional<Identity> identity = identify_by_config(*dump, check.model);
  if (!identity) report(kTurnedAway);
  return identity;
}

}  // namespace

std::string sent_report(std::uint64_t count, std::string_view model, std::string_view serial) {
  std::string line = "Sent " + std::to_string(count) + " bytes to printer: ";
  line += text::escape_controls(model);
  line += ", Serial=";
  line += text::escape_controls(serial);
  return line;
}

PrintConnectionSink::PrintConnectionSink(TcpSocket& socket, Seconds stall_limit)
    : socket_(socket), stall_limit_(stall_limit) {}

void PrintConnectionSink::write(std::string_view bytes) {
  socket_.send_all(bytes, stall_limit_);
}

std::uint64_t PrintConnectionSink::copy_file(int fd, std::uint64_t size) {
  return socket_.send_file(fd, size, stall_limit_);
}

void PrintConnectionSink::finish() {
  // Done only when the printer has taken every byte and closed, not when the kernel here has.
  socket_.finish_sending(stall_limit_);
}

bool send_and_receive(const std::string& ip, int port, LabelSource& source, Seconds timeout) {
  std::optional<Identity> printer = identify(ip);
  if (!printer) return false;
  Label label = source.open();
  // Reported before the connection opens: the line says what is sent, not that it arrived.
  report(sent_report(label.count(), printer->model, printer->serial));
  try {
    TcpSocket socket = TcpSocket::connect(ip, port, timeout);
    PrintConnectionSink sink(socket, timeout);
    // A failure of the file is the label's own Error and passes on as it is.
    label.send(sink);
  } catch (const SocketError& failure) {
    throw Error("Could not print to " + ip + " port " + std::to_string(port) + ": " +
                text::escape_controls(failure.what()));
  }
  return true;
}

}  // namespace tagpush::net
