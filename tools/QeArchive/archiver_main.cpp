// The archiver's main: the usage, command-line creation and shell mode, with
// their texts on the standard output.
#include "tools/QeArchive/archiver_main.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/objects/dialogs.h"
#include "library/objects/plain_text.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "tools/QeArchive/archive_window.h"
#include "tools/QeArchive/archiver_cli.h"
#include "tools/QeArchive/window_ui.h"

namespace qe {
namespace {

// Creation and shell mode ask nobody: texts go to the standard output.
class ConsoleUi : public ArchiveUi {
 public:
  int report(ArchiveText text, const std::string& argument) override {
    // The caller reports a failed creation itself, with the system's text.
    if (text == ArchiveText::cant_create) return kAnswerOk;
    const int saved = errno;
    print("QeArchive: " + archive_text(text, argument) + "\n");
    errno = saved;
    return kAnswerOk;
  }
  void print(const std::string& text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    // "-sd": errors are shown in a box as well.
    if (dialogs && text.rfind("Error: ", 0) == 0) qe::dialogbox_as_is(text, 0x8002, 9, 0, 0);
  }
  bool dialogs = false;
  void command_output(const std::string& line) override { print(line + "\n"); }
};

// Every failure ends with 1, so that a caller can tell it from a closed window.
int run_window(ArchiveSettings& s, const ArchiverOptions& o) {
  char install[2048] = {};
  if (qe_get_sarvint9_pathA(install) < 0 || !install[0]) {
    qe_dialogboxA("Can't find installation directory", 0x8002, 9, 0, 0);
    return 1;
  }
  const std::string resource = std::string(install) + "/RSC/QeArchive";
  const int rsc = qe_rs_loadA((resource + ".rsc").c_str());
  if (rsc < 0) {
    qe::dialogbox_as_is("Can't open " + resource, 0x8002, 9, 0, 0);
    return 1;
  }
  qe_set_task_icon(2, -1, -3, 2);
  set_field(kCommandTree, kCommandField, "", std::string(kCommandChars, '_').c_str());
  const int status = archive_window(s, o, rsc);
  qe_rs_free(rsc);
  return status;
}

}  // namespace

int archiver_main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  if (argc > 0) argv[0] = const_cast<char*>("QeArchive");
  const ArchiverOptions o = archiver_parse(args);
  ConsoleUi ui;
  ArchiveSettings s;
  s.ui = &ui;
  const ArchiverMode mode = archiver_mode(o);
  if (mode == ArchiverMode::usage) {
    ui.print(archiver_usage());
    return 0;
  }
  // Creation and plain shell mode need no server: they run in builds without a display.
  const bool connect = mode == ArchiverMode::window || o.shell_dialogs;
  if (connect && qe_init_appl(argc, argv) < 0) return 1;
  ui.dialogs = o.shell_dialogs;
  archiver_settings(s, o);
  int status = 0;
  if (mode == ArchiverMode::shell) status = archiver_shell(s, o);
  else if (mode == ArchiverMode::create) status = archiver_create(s, o);
  else status = run_window(s, o);
  if (connect) qe_deinit_appl();
  return status;
}

}  // namespace qe
