/*
 * Renders the bytes of one print job and turns the result into PNG files plus report text.
 * draw_job drives the work: it renders once, names and writes a file for each label that has a
 * picture, then adds the remarks not already told with a label. The file helpers return their
 * failure as text, empty on success, so one label that cannot be written does not stop the next.
 * draw_job does not make its folder, so make_folder has to come first unless the folder exists.
 */
#include "label_pictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/unique_fd.h"
#include "render/png.h"

namespace sim::pictures {
namespace {

/// "812 x 1218 dots at 203 dpi".
std::string size_text(const render::Canvas& picture, int dpi) {
  return std::to_string(picture.width) + " x " + std::to_string(picture.height) + " dots at " +
         std::to_string(dpi) + " dpi";
}

}  // namespace

render::PrinterSetup printer_setup(const PictureSettings& settings) {
  render::PrinterSetup setup;
  setup.dpi = settings.dpi.value_or(203);
  setup.label_width = settings.label_width.value_or(0);
  setup.label_length = settings.label_length.value_or(0);
  return setup;
}

std::string file_name(const std::string& printer_name, int job, int label) {
  return printer_name + "-job-" + std::to_string(job) + "-label-" + std::to_string(label) + ".png";
}

std::string write_file(const std::string& path, std::string_view bytes) {
  tagpush::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!file) return std::strerror(errno);
  // One write may take only part: of 10 bytes with 4 taken, the next round offers the other 6. A
  // failure midway leaves a shortened file behind.
  while (!bytes.empty()) {
    const ssize_t n = ::write(file.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::strerror(errno);
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return "";
}

std::string make_folder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0777) == 0) return "";
  // Kept at once, because the stat below may overwrite errno.
  const int error = errno;
  struct stat info {};
  if (error == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return "";
  return error == EEXIST ? "it is not a folder" : std::strerror(error);
}

std::vector<std::string> remark_lines(const render::Rendering& rendering) {
  std::vector<std::string> lines;
  for (const render::Remark& remark : rendering.remarks) {
    // Matched by text alone, whatever the remark's offset.
    const bool said_with_a_label =
        std::any_of(rendering.labels.begin(), rendering.labels.end(),
                    [&](const render::PrintedLabel& label) { return label.failure == remark.text; });
    if (!said_with_a_label) lines.push_back("byte " + std::to_string(remark.offset) + ": " + remark.text);
  }
  return lines;
}

std::string draw_job(const std::string& folder, const std::string& printer_name, int job,
                     std::string_view bytes, const render::PrinterSetup& setup) {
  const render::Rendering rendering = render::render_zpl(bytes, setup);
  std::string out;
  for (size_t i = 0; i < rendering.labels.size(); ++i) {
    const render::PrintedLabel& label = rendering.labels[i];
    // Failed labels use up a number too: when the second of three fails, the files are label-1 and
    // label-3.
    const std::string name = file_name(printer_name, job, static_cast<int>(i) + 1);
    if (!label.failure.empty()) {
      out += "    label " + std::to_string(i + 1) + ": no picture: " + label.failure + "\n";
      continue;
    }
    std::string error;
    // An exception becomes the same kind of text as a failed write, so the loop goes on.
    try {
      error = write_file(folder + "/" + name, render::encode_png(label.picture, setup.dpi));
    } catch (const std::exception& failure) {
      error = failure.what();
    }
    out += error.empty() ? "    " + name + ": " + size_text(label.picture, setup.dpi) + "\n"
                         : "    label " + std::to_string(i + 1) + ": cannot write " + name +
                               ": " + error + "\n";
  }
  for (const std::string& line : remark_lines(rendering)) out += "    not drawn: " + line + "\n";
  // Each label added a line above, drawn or not, so empty means neither labels nor remarks.
  if (out.empty()) return "";
  return "  job " + std::to_string(job) + ": " + std::to_string(rendering.labels.size()) +
         " label" + (rendering.labels.size() == 1 ? "" : "s") + "\n" + out;
}

}  // namespace sim::pictures
