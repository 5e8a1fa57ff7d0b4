// QeBitmap's start: the usage text, the options and the resource.
#include <unistd.h>

#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "tools/QeBitmap/bitmap_window.h"
#include "library/core/entry/entry.h"

namespace {

void print_usage() {
  qe_dll_printf("QeBitmap <bitmap file> [options]\n\nMaker:       Sarvint9\nVersion      %s\nDate         %s\n\n",
                "Version 7.4.06 Rev 45", "03. 11. 2021");
  qe_dll_printf("%s", qe::bitmap::usage_text());
}

}  // namespace

int program_main(int argc, char** argv) {
  static char name[] = "QeBitmap";
  if (argc > 0) argv[0] = name;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  char here[4096] = {};
  const std::string cwd = ::getcwd(here, sizeof here) ? here : ".";
  const qe::bitmap::Options o = qe::bitmap::parse_options(args, cwd);
  if (o.usage) {
    print_usage();
    return 1;
  }
  if (qe_init_appl(argc, argv) < 0) return 1;
  char install[2048] = {};
  const int rsc = qe_get_sarvint9_pathA(install) >= 0 && install[0]
                      ? qe_rs_loadA((std::string(install) + "/RSC/QeBitmap.rsc").c_str())
                      : -1;
  if (rsc < 0) {
    qe_dialogboxA("QePhoto:    Can't open resourcefile QePhoto\n", 0x8002, 9, 0, 0);
    qe_deinit_appl();
    return 1;
  }
  qe_set_task_icon(2, -1, -3, 2);
  const int status = qe::bitmap::run_bitmap_tool(o, rsc);
  qe_deinit_appl();
  return status;
}
