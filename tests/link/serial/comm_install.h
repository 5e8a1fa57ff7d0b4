// Puts the built QeComm into a test installation's program folder.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace qe::link::test {

inline bool install_comm(const std::string& bin) {
  ::mkdir(bin.c_str(), 0700);
  const std::string file = bin + "/QeComm";
  ::unlink(file.c_str());
  return ::symlink(QE_BINARY_DIR "/bin/QeComm", file.c_str()) == 0;
}

}  // namespace qe::link::test
