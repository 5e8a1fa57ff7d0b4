// QeTaskMgr: the monitor of API calls of a display.
#include <cstring>
#include <string>

#include "library/Sarvint9.h"
#include "library/core/entry/entry.h"
#include "tools/QeTaskMgr/monitor_window.h"

int program_main(int argc, char** argv) {
  qe::taskmgr::StartOptions options;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    if (std::strcmp(argv[i], "-?") == 0) {
      qe::taskmgr::print_usage();
      return 1;
    }
    if (std::strncmp(argv[i], "-d=", 3) == 0 && options.other_display.empty()) {
      options.other_display = argv[i] + 3;
    } else if (std::strcmp(argv[i], "-f") == 0) {
      options.frame_attribute = true;
    } else if (options.profile.empty() && qe_findstrA(1, argv[i], ".api") > 0) {
      options.profile = argv[i];
    }
  }
  static char name[] = "QeTaskMgr";
  argv[0] = name;
  if (qe_init_appl(argc, argv) < 0) return 1;
  int status = qe::taskmgr::run_monitor(options);
  qe_deinit_appl();
  return status;
}
