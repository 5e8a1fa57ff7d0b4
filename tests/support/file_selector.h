// The file manager's selector as tests play it: a program named "VarnokMan"
// first on the server's PATH that runs a child of the test binary, which
// answers the selector's message slot with a path.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "library/Sarvint9.h"
#include "tests/support/child.h"
#include "tests/support/fixtures.h"

namespace qe::test {

// The slot named by "-mb=" among the selector's arguments; 0 without one.
inline int32_t selector_slot(int argc, char** argv) {
  int32_t slot = 0;
  for (int i = 0; i < argc; ++i)
    if (std::strncmp(argv[i], "-mb=", 4) == 0) slot = int32_t(std::strtol(argv[i] + 4, nullptr, 10));
  return slot;
}

// One argument a line, for the test to read back.
inline void record_arguments(const std::string& file, int argc, char** argv) {
  std::ofstream out(file);
  for (int i = 0; i < argc; ++i) out << argv[i] << "\n";
}

// The chosen path and the extra selection's index, as the selector writes them.
inline void answer_selector(int32_t slot, const std::string& path, int32_t index) {
  const std::u16string answer(path.begin(), path.end());
  qe_write_message(slot, answer.c_str(), 0, int32_t(2 * answer.size() + 2));
  qe_write_message(slot, &index, int32_t(2 * answer.size() + 2), 4);
}

// The server starts the selector from its PATH and puts its own directory in
// front unless PATH names it already: the test's bin comes first, the built
// programs right after it.
class PathFront {
 public:
  explicit PathFront(const std::string& bin) {
    const char* path = std::getenv("PATH");
    saved_ = path ? path : "";
    mkdir(bin.c_str(), 0700);
    setenv("PATH", (bin + ":" QE_BINARY_DIR "/bin:" + saved_).c_str(), 1);
  }
  ~PathFront() { setenv("PATH", saved_.c_str(), 1); }
  PathFront(const PathFront&) = delete;
  PathFront& operator=(const PathFront&) = delete;

 private:
  std::string saved_;
};

// Installs bin/VarnokMan running this binary's child `child` with the
// display, the test's folder and the answer in its environment.
inline bool install_selector(const std::string& bin, const std::string& display, const std::string& test_dir,
                             const std::string& answer, const char* child) {
  const std::string script = "#!/bin/sh\nQEDISPLAY='" + display + "' QE_TEST_DIR='" + test_dir +
                             "' QE_TEST_ANSWER='" + answer + "' exec '" + self_exe() + "' --qe-child=" + child +
                             " \"$@\"\n";
  const std::string file = bin + "/VarnokMan";
  return write_file(file, script) && chmod(file.c_str(), 0700) == 0;
}

}  // namespace qe::test
