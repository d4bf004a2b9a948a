#pragma once

#include <string>
#include <vector>

#include "render/canvas.h"

// Reading barcodes back from a drawn canvas with the independent decoders installed on the
// machine (zbarimg, ZXingReader), for the renderer's barcode tests.
namespace sim::render::barcode_test {

/// A folder of its own for one test, removed with everything in it when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  /// The folder's path.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// Writes `canvas` as a binary PGM (black dots 0, white 255) to `path`; false on failure.
bool write_pgm(const Canvas& canvas, const std::string& path);

/// The full path of `program` found on PATH, or "" when it is not installed.
std::string find_program(const std::string& program);

/// What a decoder made of a picture: the texts it read, and its exit status.
struct Decoded {
  std::vector<std::string> texts;
  int status = -1;
  std::string error;  ///< set when the decoder could not be run at all
};

/// Runs `argv` (argv[0] a full path) without a shell and collects its standard output, one text
/// per line.
Decoded run_decoder(const std::vector<std::string>& argv);

/// The canvas decoded by zbarimg (found beforehand at `zbarimg`), written into `folder`.
Decoded decode_with_zbar(const std::string& zbarimg, const Canvas& canvas,
                         const std::string& folder);

/// The canvas decoded by ZXingReader (found beforehand at `reader`), looking only for `format`
/// (its name for the symbology, e.g. "Code128"), written into `folder`.
Decoded decode_with_zxing(const std::string& reader, const std::string& format,
                          const Canvas& canvas, const std::string& folder);

/// ZXingReader's full report on the canvas (its "Identifier:", "Content:"... lines).
Decoded report_with_zxing(const std::string& reader, const std::string& format,
                          const Canvas& canvas, const std::string& folder);

}  // namespace sim::render::barcode_test
