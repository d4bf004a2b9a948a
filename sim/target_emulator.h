#pragma once

#include <map>
#include <string>
#include <vector>

// Running programs of the simulator's own machine when the simulator itself runs under
// qemu-user, as a cross build's tests do. Without binfmt_misc, a process on emulated instructions
// cannot exec another program of the same foreign machine: the kernel refuses it. The test
// environment then names the emulator in TAGPUSH_SIM_EMULATOR, and such a program is started
// through it. Without that setting (an installed simulator, a native build) every program is
// started directly.
namespace sim {

/// The environment variable that names the emulator and its options, separated by '|'
/// ("/usr/bin/qemu-aarch64|-E|LD_LIBRARY_PATH=/folder"); unset or empty: no emulator.
inline constexpr const char* kEmulatorVariable = "TAGPUSH_SIM_EMULATOR";

/// Whether the file at `path` is an ELF program for the machine this code was compiled for.
bool built_for_this_machine(const std::string& path);

/// The emulator and its options that TAGPUSH_SIM_EMULATOR names in this process's environment;
/// empty when it names none.
std::vector<std::string> emulator_from_environment();

/// The command that runs `program` from another program (a shell, setpriv): the emulator and
/// its options, then `program`, when `program` is built for this machine and the environment
/// names an emulator; otherwise `program` alone. Preloads in the environment reach both the
/// emulator and the emulated program (emulate_if_needed keeps them from the emulator).
std::vector<std::string> command_for(const std::string& program);

/// Puts the emulator before `argv` when `program` (the resolved path of argv[0]) is built for
/// this machine and the environment names an emulator (otherwise nothing changes). The program
/// keeps its argv[0]. LD_PRELOAD moves from `env`, which the emulator itself would load, to the
/// emulator's options, so that only the emulated program preloads. Returns the program to start.
std::string emulate_if_needed(const std::string& program, std::vector<std::string>& argv,
                              std::map<std::string, std::string>& env);

}  // namespace sim
