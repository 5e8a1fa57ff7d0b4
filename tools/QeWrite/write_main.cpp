// QeWrite's entry: the usage text, or the editor's start, main loop and end.
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "tools/QeWrite/write_program.h"
#include "library/core/entry/entry.h"

int program_main(int argc, char** argv) {
  static char name[] = "QeWrite";
  if (argc > 0) argv[0] = name;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  qe::write::Program p;
  p.o = qe::write::parse_write_options(args);
  if (p.o.usage) {
    for (const std::string& line : qe::write::usage_lines(qe::write::kVersion, qe::write::kDate))
      qe_dll_printf("%s", line.c_str());
    return 0;
  }
  if (!qe::write::start_program(p, argc, argv)) return 0;
  qe::write::run_program(p);
  qe::write::end_program(p);
  return 0;
}
