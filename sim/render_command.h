#pragma once

#include <string>
#include <vector>

// `tagpush-sim render`: a label file drawn straight to pictures, without a printer in between.
namespace sim::pictures {

/// The usage of the render command.
extern const char* const kRenderUsage;

/// Runs `tagpush-sim render FILE -o OUT.png [--dpi N] [--label-width DOTS] [--label-length
/// DOTS]` (`args` are the words after "render"): the first label goes to OUT.png, the next ones
/// to OUT-2.png, OUT-3.png ... (the name's last ".png" kept at its end). Reports each picture,
/// each label without one and what was not drawn on standard error. Returns the exit status: 0
/// when every label of the file has its picture, 1 when one has none or the file holds no label,
/// 125 on a usage error or a file that cannot be read.
int render_command(const std::vector<std::string>& args);

/// The name of picture `label` (from 1) for the output name `out`: `out` itself for the first,
/// then "-N" put before its ".png" (or at its end when it has none).
std::string numbered_output(const std::string& out, int label);

}  // namespace sim::pictures
