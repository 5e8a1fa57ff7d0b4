#include "library/core/paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qe {

std::string install_dir() {
  if (const char* env = std::getenv("SARVINT9"); env && *env) {
    std::string dir = env;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
  }
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  const fs::path own = exe.parent_path();
  for (fs::path dir = own; dir.has_relative_path(); dir = dir.parent_path())
    if (dir.filename() == "BIN32") return dir.parent_path().string();
  return own.parent_path().string();
}

}  // namespace qe
