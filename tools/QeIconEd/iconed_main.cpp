// QeIconEd's start: the usage text, the installation and resource checks.
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "tools/QeIconEd/iconed_window.h"
#include "library/core/entry/entry.h"

namespace {

constexpr char kResourceMissing[] = "QeIconEd:    Can't open resourcefile QeIconEd\n";

void print_usage() {
  qe_dll_printf("\n\nQeIconEd [path] [options]\nMaker:             Sarvint9\nVersion            %s\nDate               %s",
                "Version 7.4.06 Rev 45", "03. 11. 2021");
  qe_dll_printf("%s", qe::iconed::usage_text());
}

}  // namespace

int program_main(int argc, char** argv) {
  static char name[] = "QeIconEd";
  if (argc > 0) argv[0] = name;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const qe::iconed::Options o = qe::iconed::parse_options(args);
  if (o.usage) {
    print_usage();
    return 0;
  }
  if (qe_init_appl(argc, argv) < 0) return 1;
  char install[2048] = {};
  const int rsc = qe_get_sarvint9_pathA(install) >= 0 && install[0]
                      ? qe_rs_loadA((std::string(install) + "/RSC/QeIconEd.rsc").c_str())
                      : -1;
  if (rsc < 0) {
    qe_dialogboxA(kResourceMissing, 0x8002, 9, 0, 0);
    if (o.notify > 0) qe_send_task_event(o.notify, -7);
    qe_deinit_appl();
    return 1;
  }
  qe_set_task_icon(2, -1, -3, 2);
  const int status = qe::iconed::run_editor(o, rsc);
  qe_deinit_appl();
  return status;
}
