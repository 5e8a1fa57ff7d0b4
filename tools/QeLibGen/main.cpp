// QeLibGen: the resource-library generator. The command line builds library
// sources; the form of the interactive mode comes with the display work.
#include <string>
#include <vector>

#include "library/trace/debug_channel.h"
#include "tools/QeLibGen/libgen_build.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return qe::libgen_command_line(args, [](const std::string& text) { qe_dll_printf("%s", text.c_str()); });
}
