// qe_figures <clock|power-supply|core-meter|vector-editor|tree-editor> <folder>: writes a program's vector drawings
// for its form at build time.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tools/figures/figure_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: qe_figures <clock|power-supply|core-meter|vector-editor|tree-editor> <folder>\n", stderr);
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[2], ec);
  const struct {
    const char* name;
    bool (*write)(const std::string&);
  } sets[] = {{"clock", qe::figures::write_clock},
              {"power-supply", qe::figures::write_power_supply},
              {"core-meter", qe::figures::write_core_meter},
              {"vector-editor", qe::figures::write_vector_editor},
              {"tree-editor", qe::figures::write_tree_editor}};
  bool (*write)(const std::string&) = nullptr;
  for (const auto& s : sets)
    if (std::strcmp(argv[1], s.name) == 0) write = s.write;
  if (!write) {
    std::fprintf(stderr, "qe_figures: no drawings named %s\n", argv[1]);
    return 2;
  }
  if (!write(argv[2])) {
    std::fprintf(stderr, "qe_figures: can't write the drawings into %s\n", argv[2]);
    return 1;
  }
  return 0;
}
