// QeVecEdit's start, command line and main loop.
#pragma once
#include <string>

namespace qe::vecedit {

struct CommandLine {
  std::string file;
  bool temp = false;  // the work-file mode
  bool show = false;  // a preview comes first
  bool placed = false;
  int x = 0, y = 0, w = 0, h = 0;
};
CommandLine parse_command_line(int argc, char** argv);

// The key word of a key event on `object` as the event it stands for; the
// event itself when it stands for none.
int translate_key(int event, int object, int key);

int vecedit_main(int argc, char** argv);

}  // namespace qe::vecedit
