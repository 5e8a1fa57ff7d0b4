// QeList: a file, a data module or a command's output in a list window.
#include <cstdio>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "tools/QeList/list_args.h"
#include "tools/QeList/list_window.h"
#include "library/core/entry/entry.h"

namespace {

void print_usage() {
  std::printf(
      "\n\nQeList <path> [opt]"
      "\nmaker                  Sarvint9"
      "\nversion                %s"
      "\ndate                   %s"
      "\nfunction:              list a file"
      "\nOptions:"
      "\n      -dm=<name>       input from datamodul"
      "\n      -e command args  command to execute"
      "\n      -f=<\"search\">  for later use of QeWrite"
      "\n      -m=              mainline\n",
      "Version 7.4.06 Rev 45", "03. 11. 2021");
}

}  // namespace

int program_main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const qe::ListOptions o = qe::parse_list_options(args);
  if (o.usage) {
    print_usage();
    return 1;
  }
  static char name[] = "QeList";
  argv[0] = name;
  if (qe_init_appl(argc, argv) < 0) return 1;
  bool make = false;
  for (const std::string& a : args) make = make || a == "make";
  qe_set_task_icon(2, -1, -3, make ? 1 : 2);
  char install[2048] = {};
  if (qe_get_sarvint9_pathA(install) < 0 || !install[0]) {
    qe_dialogboxA("Can't find 'SARVINT9' installation directory\nPlease use environment:\nSET SARVINT9=<pathname>",
                  0x8002, 14, -1, -1);
    qe_deinit_appl();
    return 1;
  }
  return qe::run_list_window(o, install);
}
