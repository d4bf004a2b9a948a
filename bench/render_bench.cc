// The simulator's renderer on a 4 x 6 inch shipping label at 203 dpi: a logo (^GF), three
// barcodes (Code 128, QR, PDF417) and twenty text fields. Prints labels per second on this one
// thread, with and without the PNG encoding, and the peak memory of the process.
// Usage: tagpush-bench-render [SECONDS]   (default 3 each)

#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/png.h"
#include "render/zpl_render.h"

namespace {

/// Hex digits of a 200 x 80 dot logo: a frame and diagonal stripes, 25 bytes a row.
std::string logo_hex() {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (int y = 0; y < 80; ++y) {
    for (int byte = 0; byte < 25; ++byte) {
      unsigned bits = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = byte * 8 + bit;
        const bool frame = x < 4 || x >= 196 || y < 4 || y >= 76;
        if (frame || (x + y) % 16 < 5) bits |= 0x80U >> bit;
      }
      hex += kDigits[bits >> 4];
      hex += kDigits[bits & 15];
    }
  }
  return hex;
}

/// The label: 812 x 1218 dots.
std::string shipping_label() {
  std::string zpl = "^XA^PW812^LL1218^CI28\n";
  zpl += "^FO30,30^GFA,2000,2000,25," + logo_hex() + "^FS\n";
  zpl += "^FO20,140^GB772,4,4^FS^FO20,700^GB772,4,4^FS\n";
  const char* kLines[] = {"FROM: Kestova Label Works", "12 Harbour Road", "Leith EH6 6LX",
                          "United Kingdom",            "TO: Ana Müller",  "Bahnhofstraße 7",
                          "8001 Zürich",               "Switzerland",     "REF 4817-2026-000123",
                          "PO 99120",                  "WEIGHT 2.4 KG",   "PKG 1 OF 1",
                          "SERVICE: PRIORITY",         "DIMS 30x20x15",   "SHIP DATE 2026-12-18",
                          "ACCOUNT 0042-77",           "ROUTE ZRH-04",    "SORT 7C",
                          "HANDLE WITH CARE",          "THIS SIDE UP"};
  for (int i = 0; i < 20; ++i) {
    const int x = i < 10 ? 260 : 40;
    const int y = i < 10 ? 30 + (i % 10) * 11 : 160 + (i - 10) * 50;
    const int height = i < 10 ? 10 : 40;
    zpl += "^FO" + std::to_string(x) + "," + std::to_string(y) + "^A0N," +
           std::to_string(height) + "," + std::to_string(height) + "^FD" + kLines[i] + "^FS\n";
  }
  zpl += "^FO40,730^BY3^BCN,160,Y,N,N^FD1Z4817R00001234567^FS\n";
  zpl += "^FO560,160^BQN,2,8^FDQA,https://tagpush.org/t/1Z4817R00001234567^FS\n";
  zpl += "^FO40,960^BY2^B7N,8,5,6,,N^FDREF 4817-2026-000123 PO 99120 PKG 1/1 2.4KG^FS\n";
  zpl += "^XZ\n";
  return zpl;
}

/// This thread's CPU time so far, in seconds: on a busy machine the rate per CPU second is the
/// one that tells what a core of its own would do.
double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/// Labels per second of wall time and per second of this thread's CPU time.
struct Rate {
  double wall = 0;
  double cpu = 0;
};

/// Renders the label for `seconds`. With `encode`, each picture is encoded as PNG too.
Rate labels_per_second(const std::string& zpl, double seconds, bool encode, size_t& bytes) {
  using Clock = std::chrono::steady_clock;
  const sim::render::PrinterSetup setup;
  const double cpu_start = thread_cpu_seconds();
  const Clock::time_point start = Clock::now();
  long labels = 0;
  double elapsed = 0;
  do {
    const sim::render::Rendering rendering = sim::render::render_zpl(zpl, setup);
    if (rendering.labels.size() != 1 || !rendering.labels[0].failure.empty()) {
      std::fprintf(stderr, "the label did not render\n");
      std::exit(1);
    }
    if (encode) bytes = sim::render::encode_png(rendering.labels[0].picture, setup.dpi).size();
    ++labels;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  } while (elapsed < seconds);
  return {static_cast<double>(labels) / elapsed,
          static_cast<double>(labels) / (thread_cpu_seconds() - cpu_start)};
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  const std::string zpl = shipping_label();
  const sim::render::Rendering check = sim::render::render_zpl(zpl, {});
  for (const sim::render::Remark& remark : check.remarks) {
    std::printf("remark at byte %zu: %s\n", remark.offset, remark.text.c_str());
  }
  size_t png_bytes = 0;
  const Rate drawn = labels_per_second(zpl, seconds, false, png_bytes);
  const Rate encoded = labels_per_second(zpl, seconds, true, png_bytes);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("4 x 6 inch shipping label at 203 dpi (%zu bytes of ZPL: a ^GF logo, 3 barcodes, "
              "20 text fields), one thread:\n",
              zpl.size());
  std::printf("  drawn:               %8.1f labels/s, %8.1f per CPU second\n", drawn.wall,
              drawn.cpu);
  std::printf("  drawn and PNG-coded: %8.1f labels/s, %8.1f per CPU second (%zu bytes a picture)\n",
              encoded.wall, encoded.cpu, png_bytes);
  std::printf("  peak memory:         %8.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024);
  return 0;
}
