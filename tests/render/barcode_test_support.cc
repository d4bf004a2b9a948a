/*
 * Writes a drawn canvas to a PGM picture, hands it to an external decoder process and returns the
 * lines that process printed. Callers find the decoder with find_program and pass its path, with a
 * folder such as a ScratchFolder's, to a decode function, which goes through write_pgm and then
 * run_decoder. A failure to write the picture or start the decoder comes back in Decoded::error
 * with the status at -1.
 */
#include "barcode_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace sim::render::barcode_test {

ScratchFolder::ScratchFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/barcode-test-XXXXXX";
  // mkdtemp fills in the six X's in place, so pattern becomes the real path. On failure path_
  // stays empty, which tells the destructor to remove nothing.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  if (path_.empty()) return;
  // With an error_code, a failed removal is reported there instead of thrown out of the
  // destructor, which would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool write_pgm(const Canvas& canvas, const std::string& path) {
  std::ofstream file(path, std::ios::binary);
  file << "P5\n" << canvas.width << ' ' << canvas.height << "\n255\n";
  std::string row(static_cast<size_t>(canvas.width), '\0');
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) row[x] = canvas.at(x, y) ? '\0' : '\xff';
    file.write(row.data(), static_cast<std::streamsize>(row.size()));
  }
  // Flushing first lets a late write error, such as a full disk, show in the result; a failed open
  // shows here too.
  return static_cast<bool>(file.flush());
}

std::string find_program(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

Decoded run_decoder(const std::vector<std::string>& argv) {
  Decoded out;
  int pipe_ends[2];
  // Close-on-exec keeps both original ends out of the decoder, which gets just the copy that dup2
  // puts on its standard output.
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
    out.error = "pipe failed";
    return out;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end before reading, or read would wait forever for an end
  // of file.
  close(pipe_ends[1]);
  if (spawned != 0) {
    close(pipe_ends[0]);
    out.error = "cannot run " + argv[0];
    return out;
  }
  std::string output;
  char buffer[4096];
  for (;;) {
    // The pipe is emptied before waitpid: a decoder that fills it blocks until someone reads, so
    // waiting first could hang both processes.
    const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
    if (got > 0) {
      output.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipe_ends[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A decoder ended by a signal has no exit code and counts as -1.
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::stringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) out.texts.push_back(line);
  }
  return out;
}

Decoded decode_with_zbar(const std::string& zbarimg, const Canvas& canvas,
                         const std::string& folder) {
  const std::string picture = folder + "/zbar.pgm";
  if (!write_pgm(canvas, picture)) return Decoded{{}, -1, "cannot write " + picture};
  // UPC-A is read as such (not as an EAN-13 with a leading 0); 2 of 5 of any length.
  return run_decoder(
      {zbarimg, "-q", "--raw", "--nodbus", "-Supca.enable", "-Si25.min-length=0", picture});
}

Decoded decode_with_zxing(const std::string& reader, const std::string& format,
                          const Canvas& canvas, const std::string& folder) {
  const std::string picture = folder + "/zxing.pgm";
  if (!write_pgm(canvas, picture)) return Decoded{{}, -1, "cannot write " + picture};
  return run_decoder({reader, "-format", format, "-bytes", picture});
}

Decoded report_with_zxing(const std::string& reader, const std::string& format,
                          const Canvas& canvas, const std::string& folder) {
  // Same file name as decode_with_zxing, so a later call in the same folder overwrites the earlier
  // picture.
  const std::string picture = folder + "/zxing.pgm";
  if (!write_pgm(canvas, picture)) return Decoded{{}, -1, "cannot write " + picture};
  return run_decoder({reader, "-format", format, picture});
}

}  // namespace sim::render::barcode_test
