#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Stand-ins for host programs (networksetup, security, nmcli, ...): small shell scripts that
// answer fixed argument lists with fixed output, error text and exit status, and log each call.
// Put a ToolDir's path alone on PATH so that the host's own tools stay out of reach.
namespace tools {

/// What a stand-in does when called with exactly `arguments`.
struct Answer {
  Answer(std::vector<std::string> arguments, std::string out, int status = 0, std::string err = {})
      : arguments(std::move(arguments)), out(std::move(out)), status(status), err(std::move(err)) {}

  std::vector<std::string> arguments;
  std::string out;
  int status = 0;
  std::string err;
};

/// A temporary directory of stand-in programs, removed with everything in it when it goes.
class ToolDir {
 public:
  ToolDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tagpush-tools-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
  }
  ~ToolDir() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ToolDir(const ToolDir&) = delete;
  ToolDir& operator=(const ToolDir&) = delete;

  /// The directory, to be used as PATH.
  std::string path() const { return dir_.string(); }

  /// Adds a stand-in `name` that gives the first answer whose arguments match the call's
  /// exactly; any other call writes "unexpected arguments" to standard error and ends with 99.
  void add(const std::string& name, const std::vector<Answer>& answers) const {
    std::filesystem::path data = dir_ / (name + ".d");
    std::filesystem::create_directory(data);
    for (size_t i = 0; i < answers.size(); ++i) {
      std::string key = std::to_string(i);
      write(data / (key + ".args"), joined(answers[i].arguments));
      write(data / (key + ".out"), answers[i].out);
      write(data / (key + ".err"), answers[i].err);
      write(data / (key + ".status"), std::to_string(answers[i].status));
    }
    std::string d = "'" + data.string() + "'";
    write(dir_ / name,
          "#!/bin/sh\n"
          "d=" +
              d +
              "\n"
              ": > \"$d/call.$$\"\n"
              "for a in \"$@\"; do printf '%s\\037' \"$a\" >> \"$d/call.$$\"; done\n"
              "/bin/cat \"$d/call.$$\" >> \"$d/calls\"; printf '\\n' >> \"$d/calls\"\n"
              "call=$(/bin/cat \"$d/call.$$\"); /bin/rm -f \"$d/call.$$\"\n"
              "i=0\n"
              "while [ -e \"$d/$i.args\" ]; do\n"
              "  if [ \"$(/bin/cat \"$d/$i.args\")\" = \"$call\" ]; then\n"
              "    /bin/cat \"$d/$i.out\"; /bin/cat \"$d/$i.err\" >&2; exit \"$(/bin/cat "
              "\"$d/$i.status\")\"\n"
              "  fi\n"
              "  i=$((i + 1))\n"
              "done\n"
              "echo \"" +
              name +
              ": unexpected arguments: $*\" >&2\n"
              "exit 99\n");
    ::chmod((dir_ / name).c_str(), 0755);
  }

  /// Adds a stand-in `name` that runs the shell script `body` (any arguments).
  void add_script(const std::string& name, const std::string& body) const {
    write(dir_ / name, "#!/bin/sh\n" + body);
    ::chmod((dir_ / name).c_str(), 0755);
  }

  /// Adds a file `name` that is not executable, which a search of PATH must pass over.
  void add_plain_file(const std::string& name) const { write(dir_ / name, "#!/bin/sh\nexit 0\n"); }

  /// The argument lists that the stand-in `name` was called with, in order.
  std::vector<std::vector<std::string>> calls(const std::string& name) const {
    std::vector<std::vector<std::string>> result;
    std::ifstream log(dir_ / (name + ".d") / "calls", std::ios::binary);
    std::string line;
    while (std::getline(log, line)) {
      std::vector<std::string> arguments;
      std::string argument;
      for (char c : line) {
        if (c == '\037') {
          arguments.push_back(argument);
          argument.clear();
        } else {
          argument += c;
        }
      }
      result.push_back(arguments);
    }
    return result;
  }

 private:
  static std::string joined(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += argument + '\037';
    return text;
  }
  static void write(const std::filesystem::path& path, const std::string& content) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
    if (!file) throw std::runtime_error("cannot write " + path.string());
  }

  std::filesystem::path dir_;
};

}  // namespace tools
