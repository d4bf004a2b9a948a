/*
 * Decides whether a program has to be started through an emulator and builds the command line for
 * that. The choice rests on two things: the emulator named in the environment, and the program's
 * ELF header matching the class and machine this code was compiled for. emulate_if_needed builds
 * on command_for and rewrites the caller's argv and env in place.
 */
#include "target_emulator.h"

#include <elf.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace sim {
namespace {

#if defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#elif defined(__arm__)
constexpr unsigned kMachine = EM_ARM;
#elif defined(__x86_64__)
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
#else
constexpr unsigned kMachine = EM_NONE;
#endif
constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

}  // namespace

bool built_for_this_machine(const std::string& path) {
  unsigned char header[EI_NIDENT + 4] = {};
  std::ifstream in(path, std::ios::binary);
  // These 20 bytes are the identification, e_type and e_machine; a file that is shorter or cannot
  // be opened counts as not built for this machine.
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  if (std::string_view(reinterpret_cast<char*>(header), 4) != ELFMAG) return false;
  // e_machine follows e_type, little-endian on every machine this is built for.
  unsigned machine = header[EI_NIDENT + 2] | (header[EI_NIDENT + 3] << 8);
  // The machine alone is not enough: x32 programs carry EM_X86_64 with the 32-bit class.
  return header[EI_CLASS] == kClass && machine == kMachine;
}

std::vector<std::string> emulator_from_environment() {
  std::vector<std::string> words;
  const char* value = std::getenv(kEmulatorVariable);
  const std::string_view text = value != nullptr ? value : "";
  if (text.empty()) return words;
  for (size_t start = 0; start <= text.size();) {
    // With no further '|', find gives npos and min cuts it to the text's size; start then passes
    // the end and the loop stops.
    size_t end = std::min(text.find('|', start), text.size());
    words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::vector<std::string> command_for(const std::string& program) {
  std::vector<std::string> command;
  std::vector<std::string> emulator = emulator_from_environment();
  if (!emulator.empty() && built_for_this_machine(program)) command = std::move(emulator);
  command.push_back(program);
  return command;
}

std::string emulate_if_needed(const std::string& program, std::vector<std::string>& argv,
                              std::map<std::string, std::string>& env) {
  std::vector<std::string> command = command_for(program);
  // A single word means that no emulator was put in front, so argv and env stay untouched.
  if (command.size() == 1) return program;
  command.pop_back();
  auto preload = env.find("LD_PRELOAD");
  if (preload != env.end()) {
    command.insert(command.end(), {"-E", "LD_PRELOAD=" + preload->second});
    env.erase(preload);
  }
  // qemu-user takes its options before the program's path, and -0 sets the argv[0] that the
  // program sees. An empty argv makes at() throw.
  command.insert(command.end(), {"-0", argv.at(0), program});
  command.insert(command.end(), argv.begin() + 1, argv.end());
  argv = std::move(command);
  return argv.front();
}

}  // namespace sim
