// QeShowFont's start: the usage text, the installation and resource checks.
#include <cstdio>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/objects/plain_text.h"
#include "tools/QeShowFont/showfont_window.h"
#include "library/core/entry/entry.h"

namespace {

constexpr char kNoInstallation[] = "Can't find 'SARVINT9' installation directory\n";

void print_usage() {
  qe_dll_printf("\n\nQeShowFont <path> [opt]\nMaker:                 Sarvint9\nVersion                %s\nDate                   %s",
                "Version 7.4.06 Rev 45", "03. 11. 2021");
  qe_dll_printf("%s", qe::showfont::usage_text());
}

}  // namespace

int program_main(int argc, char** argv) {
  static char name[] = "QeShowFont";
  if (argc > 0) argv[0] = name;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const qe::showfont::Options o = qe::showfont::parse_options(args);
  if (o.usage) {
    print_usage();
    return 1;
  }
  if (qe_init_appl(argc, argv) < 0) return 1;
  qe_load_fontW(u"Batang", 16, 0);
  char install[2048] = {};
  if (qe_get_sarvint9_pathA(install) < 0 || !install[0]) {
    qe::dialogbox_as_is(kNoInstallation, 0x8002, 9, 0, 0);
    qe_deinit_appl();
    return 1;
  }
  const int rsc = qe_rs_loadA((std::string(install) + "/RSC/QeShowFont.rsc").c_str());
  if (rsc < 0) {
    qe_dialogboxA("QeShowFont:    Can't open resourcefile QeShowFont\n", 0x8002, 9, 0, 0);
    if (o.select > 0) qe_send_event(static_cast<int32_t>(o.select), -1);
    qe_deinit_appl();
    return 1;
  }
  qe_set_task_icon(2, -1, -3, 2);
  const int status = qe::showfont::run_editor(o, rsc, install);
  qe_deinit_appl();
  return status;
}
