// Build step: the installation's default design file and default symbol file,
// both from the built-in design.
#include <cstdio>
#include <string>

#include "library/resources/design_file.h"
#include "tools/QeDesign/design_model.h"
#include "tools/QeDesign/symbol_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <design file> <symbol file>\n", argv[0]);
    return 2;
  }
  const qe_design& builtin = qe::qedesign::builtin_design();
  qe_design_status status{};
  if (qe_design_write_file(&builtin, 0, argv[1], &status) != QE_DESIGN_OK) {
    std::fprintf(stderr, "%s: %s\n", argv[1], status.message);
    return 1;
  }
  qe::qedesign::SymbolTable symbols;
  for (int i = 0; i < qe::qedesign::kSymbols && i < builtin.symbol_count; ++i)
    symbols[size_t(i)].assign(builtin.symbols[i].data, builtin.symbols[i].data + builtin.symbols[i].size);
  if (!qe::qedesign::write_file_bytes(argv[2], qe::qedesign::write_symbols(symbols))) {
    std::fprintf(stderr, "%s: cannot write\n", argv[2]);
    return 1;
  }
  return 0;
}
