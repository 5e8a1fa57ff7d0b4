// Helpers shared by the writer, the reader, the extraction and the scripts.
#include <cstdio>
#include <string>

#include "library/connection/connect.h"
#include "library/files/files.h"
#include "tools/QeArchive/archive_internal.h"

namespace qe {

namespace qez {

void shell_error(ArchiveSettings& s, const std::string& text) {
  s.interface().print("Error: " + text + ",\n     " + qe_strerrorA(-1) + "\n");
}

bool seek(ArchiveSettings& s, int file, long offset, int whence) {
  if (qe_lseek(file, offset, whence) >= 0) return true;
  seek_failed(s, file, offset, whence);
  return false;
}

void seek_failed(ArchiveSettings& s, int file, long offset, int whence) {
  char text[96];
  std::snprintf(text, sizeof text, "qe_lseek(%d,%d,%d) failed", file, int(offset), whence);
  s.interface().print(std::string(text) + "\n");
}

bool make_parent_directories(const std::string& path, std::string* failed) {
  for (size_t slash = path.find_first_of("/\\", 1); slash != std::string::npos;
       slash = path.find_first_of("/\\", slash + 1)) {
    const std::string dir = path.substr(0, slash);
    if (qe_accessA(dir.c_str(), QE_FILE_DIRECTORY) == 0) continue;
    if (qe_mkdirA(dir.c_str()) != 0) {
      if (failed) *failed = dir;
      return false;
    }
  }
  return true;
}

std::string last_element(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace qez

}  // namespace qe
