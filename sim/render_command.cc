/*
 * Turns one label file into PNG pictures and an exit status. The command line is parsed into a
 * request, the file is read whole into memory, the renderer gives a list of labels, and each is
 * encoded and written under a name derived from its position. A mistake on the command line or an
 * unreadable file ends the run before anything is drawn; after that, one label's failure is
 * recorded and the rest still go on. The report is gathered in one string and printed at the end.
 */
#include "render_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "common/unique_fd.h"
#include "label_pictures.h"
#include "render/png.h"
#include "render/zpl_render.h"
#include "scenario_words.h"

namespace sim::pictures {

const char* const kRenderUsage =
    "usage: tagpush-sim render FILE -o OUT.png [--dpi 203|300|600] [--label-width DOTS]\n"
    "                          [--label-length DOTS]\n"
    "\n"
    "Draws each label of the ZPL in FILE as a printer would print it: the first to OUT.png,\n"
    "the next to OUT-2.png, OUT-3.png ... Reports the pictures, the labels that could not be\n"
    "drawn and the commands that were not drawn on standard error. Exits with 0 when every\n"
    "label was drawn, 1 when one was not or FILE holds none, 125 on a usage error.\n";

namespace {

constexpr int kLabelNotDrawn = 1;
constexpr int kUsageError = 125;
/// The largest file drawn: far more than any label, little enough to hold.
constexpr off_t kLargestInput = off_t{256} << 20;

/// The file's bytes, or the reason they cannot be had in `error`.
std::optional<std::string> read_input(const std::string& path, std::string& error) {
  // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; the check for a regular
  // file then turns it away.
  tagpush::UniqueFd file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  // fstat asks about the open descriptor rather than the path, so the checks below apply to the
  // very file that is read.
  if (!file || ::fstat(file.get(), &info) != 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    error = "not a regular file";
    return std::nullopt;
  }
  if (info.st_size > kLargestInput) {
    error = "larger than " + std::to_string(kLargestInput >> 20) + " MiB";
    return std::nullopt;
  }
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) return bytes;
    // The file may have grown since fstat, so the limit is tested again before each append;
    // `bytes` never passes it.
    if (bytes.size() + static_cast<size_t>(n) > static_cast<size_t>(kLargestInput)) {
      error = "larger than " + std::to_string(kLargestInput >> 20) + " MiB";
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

/// What the command line asks for.
struct RenderRequest {
  std::string input;
  std::string output;
  PictureSettings settings;
};

/// Parses the words after "render"; throws ScenarioError (the scenario's own checks of the
/// values) with the reason on a mistake.
RenderRequest parse(const std::vector<std::string>& args) {
  RenderRequest request;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool takes_value = arg == "-o" || arg == "--dpi" || arg == "--label-width" ||
                             arg == "--label-length";
    // Tested before either branch below steps to args[++i], which would otherwise run past the end
    // when the option is the last word.
    if (takes_value && i + 1 == args.size()) {
      throw scenario::ScenarioError(arg + " needs a value");
    }
    if (arg == "-o") {
      request.output = args[++i];
    } else if (takes_value) {
      // The same words and checks as the scenario's picture settings.
      const std::vector<scenario::Word> words = {{arg.substr(2), false}, {args[++i], false}};
      // "--dpi 300" arrives here as the two words dpi and 300.
      scenario::picture_setting(words, request.settings);
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      // A lone "-" does not come here: it is taken as a file name.
      throw scenario::ScenarioError("unknown option " + arg);
    } else if (request.input.empty()) {
      request.input = arg;
    } else {
      throw scenario::ScenarioError("one label file at a time");
    }
  }
  // An empty word ends here too, since an empty input counts as none given.
  if (request.input.empty()) throw scenario::ScenarioError("no label file given");
  if (request.output.empty()) throw scenario::ScenarioError("no output given (-o OUT.png)");
  return request;
}

}  // namespace

// For "out.png" and label 2, the last four characters are cut off and "out" + "-2" + ".png" is
// joined. A name that is only ".png" has no stem, so it is treated as having no ending and gives
// ".png-2".
std::string numbered_output(const std::string& out, int label) {
  if (label == 1) return out;
  const std::string number = "-" + std::to_string(label);
  if (out.size() > 4 && out.ends_with(".png")) return out.substr(0, out.size() - 4) + number + ".png";
  return out + number;
}

int render_command(const std::vector<std::string>& args) {
  RenderRequest request;
  try {
    request = parse(args);
  } catch (const scenario::ScenarioError& error) {
    std::fprintf(stderr, "tagpush-sim render: %s\n%s", error.what(), kRenderUsage);
    return kUsageError;
  }
  std::string error;
  const std::optional<std::string> input = read_input(request.input, error);
  if (!input) {
    std::fprintf(stderr, "tagpush-sim render: cannot read %s: %s\n", request.input.c_str(),
                 error.c_str());
    return kUsageError;
  }
  const render::PrinterSetup setup = printer_setup(request.settings);
  const render::Rendering rendering = render::render_zpl(*input, setup);
  std::string report;
  // The status starts at 0 only when there is a label, and from there it can only turn to 1: a
  // later success does not set it back.
  int status = rendering.labels.empty() ? kLabelNotDrawn : 0;
  if (rendering.labels.empty()) report += "no label in " + request.input + "\n";
  for (size_t i = 0; i < rendering.labels.size(); ++i) {
    const render::PrintedLabel& label = rendering.labels[i];
    // The number is the label's place in the input, failed ones included: when the second has no
    // picture, the third still goes to OUT-3.png.
    const std::string name = numbered_output(request.output, static_cast<int>(i) + 1);
    std::string failure = label.failure;
    if (failure.empty()) {
      // Encoding reports trouble by throwing and writing by a non-empty text; both become this
      // label's failure, so the loop goes on to the next one.
      try {
        if (const std::string written =
                write_file(name, render::encode_png(label.picture, setup.dpi));
            !written.empty()) {
          failure = "cannot write " + name + ": " + written;
        }
      } catch (const std::exception& encoding) {
        failure = encoding.what();
      }
    }
    if (failure.empty()) {
      report += name + ": " + std::to_string(label.picture.width) + " x " +
                std::to_string(label.picture.height) + " dots at " + std::to_string(setup.dpi) +
                " dpi\n";
    } else {
      report += "label " + std::to_string(i + 1) + ": no picture: " + failure + "\n";
      status = kLabelNotDrawn;
    }
  }
  // Remarks are reported but leave the status alone: a label drawn without one of its commands
  // still counts as drawn.
  for (const std::string& line : remark_lines(rendering)) report += "not drawn: " + line + "\n";
  std::fputs(report.c_str(), stderr);
  return status;
}

}  // namespace sim::pictures
