#pragma once

#include <map>
#include <string>
#include <vector>

// Running this build's own programs when the build is a cross build whose tests run under
// qemu-user. Without binfmt_misc, a process on emulated instructions cannot exec another program
// of the same foreign machine: the kernel refuses it. Such a program is started through the
// emulator instead.
namespace sim {

/// Whether the file at `path` is an ELF program for the machine this code was compiled for.
bool built_for_this_machine(const std::string& path);

/// The command that runs `program` from another program (a shell, setpriv): the test build's
/// emulator and its options, then `program`, when `program` is built for this machine and the
/// build names an emulator; otherwise `program` alone. Preloads in the environment reach both
/// the emulator and the emulated program (emulate_if_needed keeps them from the emulator).
std::vector<std::string> command_for(const std::string& program);

/// Puts the test build's emulator before `argv` when `program` (the resolved path of argv[0])
/// is built for this machine and the build names an emulator (a cross build; otherwise nothing
/// changes). The program keeps its argv[0]. LD_PRELOAD moves from `env`, which the emulator
/// itself would load, to the emulator's options, so that only the emulated program preloads.
/// Returns the program to start.
std::string emulate_if_needed(const std::string& program, std::vector<std::string>& argv,
                              std::map<std::string, std::string>& env);

}  // namespace sim
