// QeWrite's start and end: the usage text, the installation and resource
// checks, and the reports to the tasks that started the editor.
#include <unistd.h>

#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "tools/QeWrite/write_options.h"

namespace {

constexpr char kVersion[] = "Version 7.4.06 Rev 45";
constexpr char kDate[] = "03. 11. 2021";

void print_usage() {
  for (const std::string& line : qe::write::usage_lines(kVersion, kDate)) qe_dll_printf("%s", line.c_str());
}

// Callers wait for END: the embedded caller as a value, the starter as a task event.
void report_end(const qe::write::WriteOptions& o) {
  if (o.notify_pid > 0)
    qe_send_event(o.notify_pid, -7);
  else if (o.end_pid > 0)
    qe_send_task_event(o.end_pid, -7);
}

int finish(const qe::write::WriteOptions& o, bool drawn) {
  if (drawn) qe_form_redraw(-1);
  report_end(o);
  qe_deinit_appl();
  return 0;
}

}  // namespace

int qe_write_main(int argc, char** argv) {
  static char name[] = "QeWrite";
  if (argc > 0) argv[0] = name;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const qe::write::WriteOptions o = qe::write::parse_write_options(args);
  if (o.usage) {
    print_usage();
    return 0;
  }
  if (qe_init_appl(argc, argv) < 0) return 1;
  char install[2048] = {};
  if (qe_get_sarvint9_pathA(install) < 0 || !install[0]) {
    qe_dialogboxA("QeWrite:    Can't open resourcefile QeWrite", 0x8002, 9, 0, 0);
    return finish(o, false);
  }
  // A missing resource is told by our own box, not by the failing load's error dialog.
  const std::string resource = std::string(install) + "/RSC/QeWrite.rsc";
  if (!o.embedded_resource && (::access(resource.c_str(), R_OK) != 0 || qe_rs_loadA(resource.c_str()) < 0)) {
    qe_dialogboxA("QeWrite:    Can't open resourcefile QeWrite", 0x8002, 9, 0, 0);
    return finish(o, false);
  }
  return finish(o, false);
}
