// ttf2qef's start: the usage text, the installation and resource checks.
#include <cstring>
#include <string>

#include "library/Sarvint9.h"
#include "library/objects/plain_text.h"
#include "tools/ttf2qef/convert_window.h"
#include "library/core/entry/entry.h"

namespace {

constexpr char kNoInstallation[] = "Can't find 'SARVINT9' installation directory\n";

// The same block as the font editor's: the two programs are documented together.
void print_usage() {
  qe_dll_printf("\n\nQeShowFont <path> [opt]\nMaker:             Sarvint9\nVersion            %s\nDate               %s\n\n",
                "Version 7.4.06 Rev 45", "03. 11. 2021");
  qe_dll_printf("function:              show a font\n-rmdef                 remove default characters\n");
}

}  // namespace

int program_main(int argc, char** argv) {
  static char name[] = "ttf2qef";
  if (argc > 0) argv[0] = name;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "-?") == 0) {
      print_usage();
      return 1;
    }
  if (qe_init_appl(argc, argv) < 0) return 1;
  char install[2048] = {};
  if (qe_get_sarvint9_pathA(install) < 0 || !install[0]) {
    qe::dialogbox_as_is(kNoInstallation, 0x8002, 9, 0, 0);
    qe_deinit_appl();
    return 1;
  }
  const int rsc = qe_rs_loadA((std::string(install) + "/RSC/QeConvertFont.rsc").c_str());
  if (rsc < 0) {
    qe_dialogboxA("ttf2qef:    Can't open resourcefile QeConvertFont\n", 0x8002, 9, 0, 0);
    qe_deinit_appl();
    return 1;
  }
  qe_set_task_icon(2, -1, -3, 2);
  const int status = qe::ttf2qef::run_converter(rsc, install);
  qe_deinit_appl();
  return status;
}
