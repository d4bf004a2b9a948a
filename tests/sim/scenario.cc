/*
 * Builds a Scenario from text, line by line. An unindented line selects a block type from a table
 * by its first word and opens a block; the indented lines after it go to that type's line handler
 * until the next unindented one. Handlers write into the one Scenario being built, and the first
 * ScenarioError ends the parse, gaining its line number and, for a file, the path.
 */
#include "scenario.h"

#include <fstream>
#include <sstream>

#include "network_printer_block.h"
#include "usb_printer_block.h"

namespace sim::scenario {
namespace {

/// The kinds of block a scenario may hold.
const BlockType kBlockTypes[] = {
    {"usb-printer", &usb_printer_block::open, &usb_printer_block::line},
    {"network-printer",
     [](const std::vector<Word>& args, Scenario& scenario) {
       network_printer_block::open(args, scenario.network_printers);
     },
     [](const std::vector<Word>& words, Scenario& scenario) {
       network_printer_block::line(words, scenario.network_printers);
     }},
};

/// The kind of block that `word` opens, or null.
const BlockType* block_type(const Word& word) {
  // The result points into a constant static table, so parse can keep it across lines.
  for (const BlockType& type : kBlockTypes) {
    if (is_keyword(word, type.keyword)) return &type;
  }
  return nullptr;
}

/// The block keywords, for error messages.
std::string block_keywords() {
  std::string names;
  for (const BlockType& type : kBlockTypes) {
    names += (names.empty() ? "" : ", ") + std::string(type.keyword);
  }
  return names;
}

}  // namespace

Scenario parse(std::string_view text) {
  Scenario scenario;
  const BlockType* current = nullptr;
  int number = 0;
  size_t at = 0;
  // With "a\n" (size 2), at goes 0, 2, 3: the empty rest after the last line feed is one more
  // line, and end + 1 then passes the size and stops the loop.
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    try {
      std::vector<Word> words = split_words(line);
      // A line without words leaves the current block open and is still counted, so error numbers
      // match the text.
      if (words.empty()) continue;
      const bool indented = line.front() == ' ' || line.front() == '\t';
      if (!indented) {
        current = block_type(words.front());
        if (current == nullptr) {
          throw ScenarioError("'" + words.front().text + "' opens no block (blocks: " +
                              block_keywords() + "; settings are indented)");
        }
        current->open({words.begin() + 1, words.end()}, scenario);
      } else if (current == nullptr) {
        throw ScenarioError("a setting outside any block");
      } else {
        current->line(words, scenario);
      }
    } catch (const ScenarioError& error) {
      throw ScenarioError("line " + std::to_string(number) + ": " + error.what());
    }
  }
  return scenario;
}

Scenario load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ScenarioError(path + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return parse(text.str());
  } catch (const ScenarioError& error) {
    throw ScenarioError(path + ": " + error.what());
  }
}

}  // namespace sim::scenario
