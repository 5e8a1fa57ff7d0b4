// The archiver's main: the usage, command-line creation and shell mode, with
// their texts on the standard output.
#include "tools/QeArchive/archiver_main.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/QeArchive/archiver_cli.h"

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
  }
  void command_output(const std::string& line) override { print(line + "\n"); }
};

}  // namespace

int archiver_main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  if (argc > 0) argv[0] = const_cast<char*>("QeArchive");
  const ArchiverOptions o = archiver_parse(args);
  ConsoleUi ui;
  ArchiveSettings s;
  s.ui = &ui;
  switch (archiver_mode(o)) {
    case ArchiverMode::usage: ui.print(archiver_usage()); return 0;
    case ArchiverMode::shell: archiver_settings(s, o); return archiver_shell(s, o);
    case ArchiverMode::create: archiver_settings(s, o); return archiver_create(s, o);
    case ArchiverMode::window: break;
  }
  ui.print("QeArchive: the window is not part of this build; use -f= or -s\n");
  return 1;
}

}  // namespace qe
