// Where this user's shared objects, mutexes and message ports live:
// $XDG_RUNTIME_DIR/sarvint9, else /dev/shm/sarvint9-<uid> (memory, not disk).
// The directory is private to the user; the platform code checks that before
// it makes or opens anything there. A namespace (QE_NAMESPACE, used by test
// runs) prefixes the names of its objects with "<namespace>.".
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qe::platform {

// The directory's path from the environment, unchecked; header-only so that
// test and tool clean-ups can find it without linking the platform code.
inline std::string runtime_directory_path() {
  const char* xdg = std::getenv("XDG_RUNTIME_DIR");
  if (xdg && *xdg == '/') return std::string(xdg) + "/sarvint9";
  return "/dev/shm/sarvint9-" + std::to_string(geteuid());
}

// The prefix of the names of namespace `ns` ("" for none).
inline std::string namespace_prefix(std::string_view ns) {
  return ns.empty() ? std::string() : std::string(ns) + ".";
}

// Names of the files in the runtime directory that begin with `prefix`.
inline std::vector<std::string> runtime_files(std::string_view prefix) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto& e : std::filesystem::directory_iterator(runtime_directory_path(), ec)) {
    std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) found.push_back(name);
  }
  return found;
}

// Removes every object and port of namespace `ns`; the number removed.
inline int remove_namespace_files(std::string_view ns) {
  if (ns.empty()) return 0;
  int removed = 0;
  std::error_code ec;
  for (const std::string& name : runtime_files(namespace_prefix(ns)))
    if (std::filesystem::remove(runtime_directory_path() + "/" + name, ec)) ++removed;
  return removed;
}

}  // namespace qe::platform
