#pragma once

#include <string>
#include <vector>

#include "usb_printer.h"

// A printer's record cut into the jobs it received, as the pictures of its labels are named.
namespace sim {

/// What one program sent a printer at one go: over USB, the bytes between claiming its
/// interface and the next claim; over the network, one connection's bytes.
struct PrintJob {
  int number = 0;     ///< from 1: the count of claims (USB) or connections (network) so far
  std::string bytes;  ///< what the printer took in it
};

/// The jobs of a USB printer that brought bytes, in order: each claim of its interface (refused
/// or not) opens the next job, and each OUT transfer's bytes go to the latest one (to job 1 when
/// none was claimed yet). A claim that brings no bytes keeps its number but is left out.
std::vector<PrintJob> usb_jobs(const UsbPrinterRecord& record);

}  // namespace sim
