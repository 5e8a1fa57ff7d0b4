// QeDesign's start: usage, installation, resource, display and the start design.
#include <cstring>
#include <string>

#include "form_headers/QeDesign.h"
#include "library/Sarvint9.h"
#include "tools/QeDesign/design_window.h"
#include "library/core/entry/entry.h"

namespace {

constexpr char kResourceMissing[] = "QeDesign:    Can't open resourcefile QeDesign\n";
constexpr int kPrivateRgb[5][3] = {{10, 20, 30}, {30, 40, 50}, {40, 50, 60}, {50, 60, 70}, {60, 70, 80}};

void print_usage() {
  qe_dll_printf("\n\nQeDesign  [opt]\nMaker:             Sarvint9\nVersion            %s\nDate               %s",
                "Version 7.4.06 Rev 45", "03. 11. 2021");
  qe_dll_printf("\nfunction:      design the Sarvint9 applications");
  qe_dll_printf("\n-expert        extended design options\n");
}

bool has(int argc, char** argv, const char* option) {
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], option) == 0) return true;
  return false;
}

}  // namespace

int program_main(int argc, char** argv) {
  static char name[] = "QeDesign";
  if (argc > 0) argv[0] = name;
  if (has(argc, argv, "-?")) {
    print_usage();
    return 0;
  }
  if (qe_init_appl(argc, argv) < 0) return 1;
  qe::qedesign::Editor e;
  char install[2048] = {};
  if (qe_get_sarvint9_pathA(install) < 0 || !install[0]) {
    qe_dialogboxA(kResourceMissing, 0x8002, 9, 0, 0);
    qe_deinit_appl();
    return 1;
  }
  e.install = install;
  for (int i = 0; i < 5; ++i) e.private_colour[i] = qe_alloc_color(kPrivateRgb[i][0], kPrivateRgb[i][1], kPrivateRgb[i][2]);
  e.rsc = qe_rs_loadA((e.install + "/RSC/QeDesign.rsc").c_str());
  if (e.rsc < 0) {
    qe_dialogboxA(kResourceMissing, 0x8002, 9, 0, 0);
    qe_deinit_appl();
    return 1;
  }
  if (qe_is_task_redirected()) {
    qe_dialogA(e.rsc, REDIRECTED);
    qe_deinit_appl();
    return 1;
  }
  qe_set_task_icon(2, -1, -3, 2);
  char user[QE_USER_PATH_BUFFER] = {};
  if (qe_get_sarvint9_user_pathA(user) > 0) e.user = user;
  e.expert = has(argc, argv, "-expert");
  e.w = qe::qedesign::editor_defaults();
  qe::qedesign::load_start_design(e.w, qe::qedesign::design_argument(argc, argv), e.user, e.install);
  const int status = qe::qedesign::run_editor(e);
  qe_deinit_appl();
  return status;
}
