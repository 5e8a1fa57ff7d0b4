// A program started through the entry stub: writes is_QeLinkC and the
// arguments it was given, one a line, into the file $ENTRY_PROBE_OUT.
#include <cstdlib>
#include <fstream>

#include "library/connection/cmdline.h"
#include "library/core/entry/entry.h"

int program_main(int argc, char** argv) {
  const char* file = std::getenv("ENTRY_PROBE_OUT");
  if (!file) return 2;
  std::ofstream out(file);
  out << is_QeLinkC << '\n';
  for (int i = 0; i < argc; ++i) out << argv[i] << '\n';
  return out ? 7 : 1;
}
