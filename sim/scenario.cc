#include "scenario.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/unique_fd.h"
#include "network_printer_block.h"
#include "usb_printer_block.h"

namespace sim::scenario {
namespace {

/// The kinds of block a scenario may hold.
const BlockType kBlockTypes[] = {
    {"usb-printer",
     [](const std::vector<Word>& args, Scenario& scenario) {
       usb_printer_block::open(args, scenario);
       scenario.pictures.usb.emplace_back();
     },
     &usb_printer_block::line,
     [](Scenario& scenario) -> PictureSettings& { return scenario.pictures.usb.back(); }},
    {"network-printer",
     [](const std::vector<Word>& args, Scenario& scenario) {
       network_printer_block::open(args, scenario.network_printers);
       scenario.pictures.network.emplace_back();
     },
     [](const std::vector<Word>& words, Scenario& scenario) {
       network_printer_block::line(words, scenario.network_printers);
     },
     [](Scenario& scenario) -> PictureSettings& { return scenario.pictures.network.back(); }},
    // Pictures of every label the printers receive, in the folder on its line.
    {"pictures",
     [](const std::vector<Word>& args, Scenario& scenario) {
       if (args.size() != 1 || args[0].text.empty()) {
         throw ScenarioError("'pictures' takes the folder the pictures go to");
       }
       if (!scenario.pictures.folder.empty()) {
         throw ScenarioError("a scenario has one 'pictures' block");
       }
       scenario.pictures.folder = args[0].text;
     },
     [](const std::vector<Word>& words, Scenario&) {
       throw ScenarioError("'" + words.front().text +
                           "' is no setting of 'pictures' (dpi, label-width, label-length)");
     },
     [](Scenario& scenario) -> PictureSettings& { return scenario.pictures.defaults; }},
};

/// The kind of block that `word` opens, or null.
const BlockType* block_type(const Word& word) {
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

/// What a file that is not a regular file is, in words.
std::string kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a file of another kind";
}

ScenarioError unreadable(const std::string& path, int error) {
  return ScenarioError(path + ": cannot be read: " + std::strerror(error));
}

ScenarioError too_large(const std::string& path) {
  return ScenarioError(path + ": is larger than " + std::to_string(kLargestScenario >> 20) +
                       " MiB, the most a scenario may be");
}

/// The text of the scenario file at `path`, read only when it is a regular file and only up to
/// kLargestScenario bytes, so that neither a device that never ends nor a FIFO without a writer
/// can hold the simulator.
std::string read_scenario_file(const std::string& path) {
  // Without waiting for a writer, should it be a FIFO: what it is is known before it is read.
  tagpush::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file) throw unreadable(path, errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) throw unreadable(path, errno);
  if (!S_ISREG(info.st_mode)) {
    throw ScenarioError(path + ": is " + kind_of(info.st_mode) +
                        ", not a regular file; a scenario is a text file");
  }
  if (static_cast<unsigned long long>(info.st_size) > kLargestScenario) throw too_large(path);
  std::string text;
  char buffer[1 << 14];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw unreadable(path, errno);
    if (n == 0) return text;
    // A file that grows while it is read is cut off here too.
    if (text.size() + static_cast<size_t>(n) > kLargestScenario) throw too_large(path);
    text.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

Scenario parse(std::string_view text) {
  Scenario scenario;
  const BlockType* current = nullptr;
  int number = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++number;
    try {
      std::vector<Word> words = split_words(line);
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
      } else if (!picture_setting(words, current->pictures(scenario))) {
        current->line(words, scenario);
      }
    } catch (const ScenarioError& error) {
      throw ScenarioError("line " + std::to_string(number) + ": " + error.what());
    }
  }
  return scenario;
}

Scenario load(const std::string& path) {
  std::string text = read_scenario_file(path);
  try {
    return parse(text);
  } catch (const ScenarioError& error) {
    throw ScenarioError(path + ": " + error.what());
  }
}

}  // namespace sim::scenario
