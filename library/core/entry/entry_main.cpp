// The start of every client program of the system: its own main is
// program_main. The arguments become one command line, as the programs
// have always been given it, and are split back by cmdToArgv, which makes
// argv[0] the task name.
#include <cstdlib>
#include <cstring>
#include <string>

#include "library/connection/cmdline.h"
#include "library/core/entry/entry.h"
#include "library/core/modules.h"

int main(int argc, char** argv) {
  const std::string line = qe::join_arguments(argc - 1, argv + 1);
  if (line.compare(0, 7, "QeLinkC") == 0) is_QeLinkC = 1;
  std::atexit([] { DeinitAppl(); });
  InitAppl();
  char* args[QE_MAX_ARGS];
  const int n = cmdToArgv(line.c_str(), args);
  const int r = program_main(n, args);
  DeinitAppl();
  return r;
}
