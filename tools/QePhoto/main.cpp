// QePhoto: a copy of the screen, a rectangle or a window into an image file.
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "tools/QePhoto/photo_copy.h"
#include "tools/QePhoto/photo_form.h"
#include "library/core/entry/entry.h"

namespace {

void print_usage() {
  qe_dll_printf(
      "\n\nQePhoto [options]\nMaker:                   Sarvint9\nVersion                  %s\nDate                     %s"
      "\nFunction:                make a hardcopy\nOptions:\n-bpp=[bits per pixel]    4,8,24"
      "\n-exit                    leave program after first hardcopy\n-f=[file name]"
      "\n-all                     makes a screen copy of the complete screen"
      "\n-size=[x,y,w,h]          makes a screen copy of the specified size"
      "\n-w=[window-ID]           makes a screen copy of the specified window\n",
      "Version 7.4.06 Rev 45", "03. 11. 2021");
}

}  // namespace

int program_main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  qe::PhotoOptions o = qe::parse_photo_options(args);
  if (o.usage) {
    print_usage();
    return 0;
  }
  static char name[] = "QePhoto";
  argv[0] = name;
  if (qe_init_appl(argc, argv) < 0) return 1;
  char install[2048] = {};
  const bool found = qe_get_sarvint9_pathA(install) >= 0 && install[0];
  // The form lives in the installation; direct copies need none.
  const int rsc = found && !o.direct() ? qe_rs_loadA((std::string(install) + "/RSC/QePhoto.rsc").c_str()) : -1;
  if (!found || (!o.direct() && rsc < 0)) {
    qe_dialogboxA("QePhoto:    Can't open resourcefile QePhoto\n", 0x800b, 9, -1, -1);
    qe_deinit_appl();
    return 1;
  }
  qe_set_task_icon(2, -1, -7, 0);  // entry 0 of the form's vector pool
  int status = 1;
  if (o.direct()) {
    // A relative name is taken from the current directory.
    if (!o.file.empty() && o.file[0] != '/' && !qe::is_station_name(o.file)) {
      char cwd[4096];
      if (qe_getcwdA(cwd, sizeof cwd)) o.file = std::string(cwd) + "/" + o.file;
    }
    status = qe::direct_copy(o);
  } else {
    status = qe::run_photo_form(o, rsc);
  }
  qe_deinit_appl();
  return status;
}
