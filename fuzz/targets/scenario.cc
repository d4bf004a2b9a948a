// The simulator's scenario parser: never crashes or hangs, throws nothing but ScenarioError, and
// every refusal names the line that holds the mistake. That line is where parsing stops: the lines
// before it parse, and the text up to it is refused with the same message. A scenario that is
// accepted has one printer for each unindented line that holds a word, but for its one
// `pictures` block.
#include "scenario.h"

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "support/fuzz_support.h"

namespace {

using sim::scenario::ScenarioError;
using tagpush::fuzz::require;

struct Line {
  std::string_view text;
  size_t end;  // where the line ends in the whole text (its line feed, or the end)
};

// The text's lines, as the parser numbers them from 1: a final line feed opens an empty line.
std::vector<Line> lines_of(std::string_view text) {
  std::vector<Line> lines;
  size_t at = 0;
  for (;;) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back({text.substr(at, end - at), end});
    if (end == text.size()) return lines;
    at = end + 1;
  }
}

// Worked out apart from the parser: whether a line holds a word (anything but white space before
// a comment).
bool holds_word(std::string_view line) {
  for (char c : line) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    return c != '#';
  }
  return false;
}

// Parses `text`: the refusal's message, or empty when accepted (a message is never empty).
std::string refusal(std::string_view text, sim::scenario::Scenario* scenario = nullptr) {
  try {
    sim::scenario::Scenario parsed = sim::scenario::parse(text);
    if (scenario != nullptr) *scenario = std::move(parsed);
    return "";
  } catch (const ScenarioError& error) {
    std::string message = error.what();
    require(!message.empty(), "a refusal has a message");
    return message;
  }
}

// The line number at the start of "line N: reason", or 0 when the message has no such start.
size_t named_line(const std::string& message) {
  if (!message.starts_with("line ")) return 0;
  size_t at = 5, number = 0;
  while (at < message.size() && message[at] >= '0' && message[at] <= '9' && number < 1000000000) {
    number = number * 10 + static_cast<size_t>(message[at++] - '0');
  }
  bool has_reason = message.compare(at, 2, ": ") == 0 && message.size() > at + 2;
  return has_reason ? number : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = tagpush::fuzz::bytes_of(data, size);
  const std::vector<Line> lines = lines_of(text);
  sim::scenario::Scenario scenario;
  const std::string message = refusal(text, &scenario);
  if (message.empty()) {
    size_t openers = 0;
    for (const Line& line : lines) {
      const bool indented = !line.text.empty() && (line.text[0] == ' ' || line.text[0] == '\t');
      if (!indented && holds_word(line.text)) ++openers;
    }
    const size_t pictures_blocks = scenario.pictures.folder.empty() ? 0 : 1;
    require(openers == scenario.usb_printers.size() + scenario.network_printers.size() +
                           pictures_blocks,
            "each unindented line with a word opens one printer, or the pictures block");
    for (const sim::UsbPrinterSpec& printer : scenario.usb_printers) {
      require(printer.max_packet_size >= 1 && printer.max_packet_size <= 1024,
              "max-packet stays within 1 to 1024");
    }
    return 0;
  }
  const size_t number = named_line(message);
  require(number >= 1 && number <= lines.size(), "a refusal begins with 'line N: ', N a line");
  require(holds_word(lines[number - 1].text), "the line named holds a word");
  if (number > 1) {
    require(refusal(text.substr(0, lines[number - 2].end)).empty(),
            "the lines before the one named parse");
  }
  require(refusal(text.substr(0, lines[number - 1].end)) == message,
          "the text up to the line named is refused the same way");
  return 0;
}
