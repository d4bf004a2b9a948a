/*
 * Turns the printers' records into label pictures and a text report on them. Each printer's bytes
 * are first cut into numbered jobs, by claim for USB and by connection for the network. Its own
 * settings are laid over the defaults, and drawing a job returns the text that goes into the
 * report. The folder comes first: if it cannot be made, the report ends there with nothing drawn.
 */
#include "picture_report.h"

#include "label_pictures.h"
#include "print_jobs.h"

namespace sim::pictures {
namespace {

/// The report on one printer's jobs, headed by `heading`.
std::string printer_part(const std::string& heading, const std::string& folder,
                         const std::string& name, const std::vector<PrintJob>& jobs,
                         const PictureSettings& settings) {
  std::string text;
  for (const PrintJob& job : jobs) {
    text += draw_job(folder, name, job.number, job.bytes, printer_setup(settings));
  }
  // `text` is empty when there were no jobs or drawing them returned nothing; the heading still
  // gets a line under it.
  return heading + "\n" + (text.empty() ? "  no label to draw\n" : text);
}

}  // namespace

std::string draw_and_report(const PictureOptions& options,
                            const std::vector<UsbPrinterRecord>& usb,
                            const std::vector<std::string>& addresses,
                            const std::vector<std::vector<NetConnection>>& network) {
  std::string text = "--- tagpush-sim: pictures of the labels in " + options.folder + "\n";
  if (const std::string error = make_folder(options.folder); !error.empty()) {
    return text + "cannot make the folder " + options.folder + ": " + error + "\n";
  }
  for (size_t i = 0; i < usb.size(); ++i) {
    // A printer beyond the end of the settings list gets an empty set, so the defaults alone
    // apply.
    const PictureSettings own = i < options.usb.size() ? options.usb[i] : PictureSettings{};
    text += printer_part("USB printer " + std::to_string(i + 1) + ":", options.folder,
                         "usb-" + std::to_string(i + 1), usb_jobs(usb[i]),
                         overlay(own, options.defaults));
  }
  for (size_t i = 0; i < network.size() && i < addresses.size(); ++i) {
    std::vector<PrintJob> jobs;
    for (size_t c = 0; c < network[i].size(); ++c) {
      // A silent connection makes no job but uses up its number: if the first of two sent nothing,
      // the second is still job 2.
      if (!network[i][c].received.empty()) {
        jobs.push_back({static_cast<int>(c) + 1, network[i][c].received});
      }
    }
    const PictureSettings own =
        i < options.network.size() ? options.network[i] : PictureSettings{};
    text += printer_part("network printer " + std::to_string(i + 1) + " (" + addresses[i] + "):",
                         options.folder, "net-" + addresses[i], jobs,
                         overlay(own, options.defaults));
  }
  return text;
}

}  // namespace sim::pictures
