// qe_figures <clock|power-supply> <folder>: writes a program's vector drawings
// for its form at build time.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tools/figures/figure_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: qe_figures <clock|power-supply> <folder>\n", stderr);
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[2], ec);
  const bool clock = std::strcmp(argv[1], "clock") == 0;
  if (!clock && std::strcmp(argv[1], "power-supply") != 0) {
    std::fprintf(stderr, "qe_figures: no drawings named %s\n", argv[1]);
    return 2;
  }
  if (!(clock ? qe::figures::write_clock(argv[2]) : qe::figures::write_power_supply(argv[2]))) {
    std::fprintf(stderr, "qe_figures: can't write the drawings into %s\n", argv[2]);
    return 1;
  }
  return 0;
}
