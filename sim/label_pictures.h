#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "picture_settings.h"
#include "render/zpl_render.h"

// Pictures of the labels a simulated printer received, written as PNG files, and the report's
// account of them.
namespace sim::pictures {

/// The renderer's setup for a printer with these settings (203 dpi unless they say otherwise;
/// the label's size from the format unless they give it).
render::PrinterSetup printer_setup(const PictureSettings& settings);

/// The file name of label `label` (from 1) of a job: "NAME-job-JOB-label-LABEL.png", NAME being
/// "usb-N" for the Nth USB printer and "net-ADDRESS" for a network printer.
std::string file_name(const std::string& printer_name, int job, int label);

/// Writes `bytes` to the file at `path`, replacing it; "" when done, else why not.
std::string write_file(const std::string& path, std::string_view bytes);

/// Makes `folder` unless it is there; "" when it is there, else why not.
std::string make_folder(const std::string& folder);

/// Renders one job of a printer into `folder` and returns the report's lines on it, each ending
/// in a line feed: "  job N: K labels", then, indented by four, a line per picture written, a
/// line per label that got no picture (with the reason), and a line per command that was not
/// drawn (with its byte position in the job). A job holding no label and no remark gives "".
std::string draw_job(const std::string& folder, const std::string& printer_name, int job,
                     std::string_view bytes, const render::PrinterSetup& setup);

/// The report's lines on what the renderer could not draw: one per remark, "byte N: TEXT", less
/// the remarks that only repeat why a label got no picture (those are said with the label).
std::vector<std::string> remark_lines(const render::Rendering& rendering);

}  // namespace sim::pictures
