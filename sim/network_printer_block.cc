#include "network_printer_block.h"

#include <algorithm>
#include <limits>
#include <string>

namespace sim::scenario::network_printer_block {
namespace {

// The answer that the block's latest `answer` line opened; its step lines go there. Reset by
// every `network-printer` line, so a step can never land in another printer's answer.
thread_local NetAnswer* open_answer = nullptr;

/// The one argument of a setting; `what` describes it in errors.
const Word& single(const std::vector<Word>& words, const char* what) {
  if (words.size() != 2) {
    throw ScenarioError("'" + words.front().text + "' takes " + what +
                        " (quote a text that holds spaces)");
  }
  return words[1];
}

void nothing_after(const std::vector<Word>& words) {
  if (words.size() != 1) throw ScenarioError("'" + words.front().text + "' takes nothing");
}

/// The answer that `word` names: serial, config or print.
NetAnswer& answer_named(const Word& word, NetPrinterSpec& printer) {
  if (is_keyword(word, "serial")) return printer.serial;
  if (is_keyword(word, "config")) return printer.config;
  if (is_keyword(word, "print")) return printer.print;
  throw ScenarioError("an answer is to serial, config or print, not '" + word.text + "'");
}

/// The port behaviour that `word` names.
NetPort port_named(const Word& word) {
  if (is_keyword(word, "listening")) return NetPort::kListening;
  if (is_keyword(word, "closed")) return NetPort::kClosed;
  if (is_keyword(word, "full-queue")) return NetPort::kFullQueue;
  throw ScenarioError("a port is listening, closed or full-queue, not '" + word.text + "'");
}

/// A step line (data, gap, take, reset, close) of the open answer.
bool step(const std::vector<Word>& words) {
  const Word& keyword = words.front();
  NetStep step;
  if (is_keyword(keyword, "data")) {
    step.kind = NetStep::Kind::kData;
    step.data = single(words, "one text").text;
  } else if (is_keyword(keyword, "gap")) {
    step.kind = NetStep::Kind::kGap;
    step.ms = static_cast<int>(number(single(words, "milliseconds"), 0, 600000, "a gap"));
  } else if (is_keyword(keyword, "take")) {
    if (words.size() != 2 && words.size() != 3) {
      throw ScenarioError("'take' takes a byte count and, to pace it, milliseconds");
    }
    step.kind = NetStep::Kind::kTake;
    // At most 1 TiB, or what a long holds on a 32-bit machine.
    constexpr long kMostTaken =
        static_cast<long>(std::min<long long>(1LL << 40, std::numeric_limits<long>::max()));
    step.bytes = static_cast<size_t>(number(words[1], 1, kMostTaken, "a byte count"));
    if (words.size() == 3) step.ms = static_cast<int>(number(words[2], 0, 600000, "a duration"));
  } else if (is_keyword(keyword, "reset")) {
    nothing_after(words);
    step.kind = NetStep::Kind::kReset;
  } else if (!is_keyword(keyword, "close")) {
    return false;
  }
  if (open_answer == nullptr) {
    throw ScenarioError("'" + keyword.text +
                        "' belongs to an answer: write an 'answer' line first");
  }
  if (is_keyword(keyword, "close")) {
    nothing_after(words);
    open_answer->close_after = true;  // after the last step, whatever lines follow
  } else {
    open_answer->steps.push_back(step);
  }
  return true;
}

}  // namespace

void open(const std::vector<Word>& args, std::vector<NetPrinterSpec>& printers) {
  if (args.size() != 1) {
    throw ScenarioError("'network-printer' takes its address, a dotted address in 127.0.0.0/8");
  }
  const std::string& address = args[0].text;
  if (!is_loopback_address(address)) {
    throw ScenarioError("'" + address + "' is not a dotted address in 127.0.0.0/8");
  }
  open_answer = nullptr;
  printers.emplace_back();
  printers.back().address = address;
}

void line(const std::vector<Word>& words, std::vector<NetPrinterSpec>& printers) {
  NetPrinterSpec& printer = printers.back();
  const Word& keyword = words.front();
  if (is_keyword(keyword, "port")) {
    printer.port = port_named(single(words, "listening, closed or full-queue"));
  } else if (is_keyword(keyword, "accept-limit")) {
    printer.accept_limit =
        static_cast<int>(number(single(words, "a count"), 1, 1000000, "an accept limit"));
  } else if (is_keyword(keyword, "receive-buffer")) {
    printer.receive_buffer =
        static_cast<int>(number(single(words, "a byte count"), 1, 1 << 30, "a receive buffer"));
  } else if (is_keyword(keyword, "answer")) {
    NetAnswer& answer = answer_named(single(words, "serial, config or print"), printer);
    answer = NetAnswer{};  // a second answer line for the same query starts it afresh
    open_answer = &answer;
  } else if (!step(words)) {
    throw ScenarioError("'" + keyword.text +
                        "' is no setting of a network printer (port, accept-limit, "
                        "receive-buffer, answer; steps: data, gap, take, reset, close)");
  }
}

}  // namespace sim::scenario::network_printer_block
