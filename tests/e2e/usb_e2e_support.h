#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "runner.h"
#include "target_emulator.h"
#include "usb_printer.h"

// Helpers for the tests that run the built program against simulated USB printers.
namespace e2e {

/// The usage line and error line of a refused command line, as standard error shows them.
inline std::string refusal_text(const std::string& message) {
  return "usage: tagpush [file path] [options]\ntagpush: error: " + message + "\n";
}

/// The command that runs the built program from inside another one (a shell, setpriv): the
/// program, behind the emulator in a cross build.
inline std::vector<std::string> tagpush_command() {
  return sim::command_for(TAGPUSH_BINARY);
}

/// Runs the built program with `args` under `printers`.
inline sim::RunResult tagpush(const std::vector<sim::UsbPrinterSpec>& printers,
                              const std::vector<std::string>& args) {
  std::vector<std::string> argv{TAGPUSH_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return sim::run(printers, argv);
}

/// A printer of the default model with the given serial string and product name.
inline sim::UsbPrinterSpec printer(const std::string& serial,
                                   const std::string& product = "Label Printer") {
  sim::UsbPrinterSpec printer_spec;
  printer_spec.serial = serial;
  printer_spec.product = product;
  return printer_spec;
}

/// Answers every command with `steps`.
inline sim::ReplyRule answer(std::vector<sim::ReplyStep> steps) {
  return {"", std::move(steps)};
}
inline sim::ReplyStep packet(std::string data) {
  return {sim::ReplyStep::Kind::kPacket, std::move(data), 0};
}
inline sim::ReplyStep gap(int ms) {
  return {sim::ReplyStep::Kind::kGap, "", ms};
}
inline sim::ReplyStep zero_length() {
  return {sim::ReplyStep::Kind::kZeroLength, "", 0};
}
inline sim::ReplyStep read_error() {
  return {sim::ReplyStep::Kind::kReadError, "", 0};
}

/// Tells whether the printer was sent anything beyond what discovery asks (string reads).
inline bool touched_beyond_discovery(const sim::UsbPrinterRecord& record) {
  return std::any_of(record.requests.begin(), record.requests.end(),
                     [](const std::string& r) { return r.rfind("GET_STRING", 0) != 0; });
}

/// How many requests of the printer begin with `prefix`.
inline std::size_t count_requests(const sim::UsbPrinterRecord& record, const std::string& prefix) {
  return static_cast<std::size_t>(
      std::count_if(record.requests.begin(), record.requests.end(),
                    [&](const std::string& r) { return r.rfind(prefix, 0) == 0; }));
}

/// A file with given bytes in a fresh temporary directory, removed when it goes.
class TempFile {
 public:
  explicit TempFile(const std::string& content, const std::string& name = "label.zpl") {
    char pattern[] = "/tmp/tagpush-e2e-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    path_ = dir_ + "/" + name;
    std::ofstream(path_, std::ios::binary)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    std::remove(path_.c_str());
    std::remove(missing().c_str());
    ::rmdir(dir_.c_str());
  }
  /// The file's path.
  const std::string& path() const { return path_; }
  /// A path in the same directory where no file is (one that a test puts there, to rename it
  /// over the file or as a second name, is removed with the directory).
  std::string missing() const { return dir_ + "/missing.zpl"; }

 private:
  std::string dir_;
  std::string path_;
};

/// The whole content of a file of the source tree's golden files.
inline std::string golden(const std::string& name) {
  std::ifstream in(std::string(TAGPUSH_GOLDEN_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace e2e
