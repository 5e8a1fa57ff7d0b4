#include "platform/linux/names.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/runtime_dir.h"

namespace qe::platform::linux_impl {
namespace {

std::string checked_runtime_dir() {
  std::string dir = runtime_directory_path();
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "Sarvint9: can't create the runtime directory %s, %s\n", dir.c_str(), std::strerror(errno));
    return {};
  }
  struct stat st{};
  if (lstat(dir.c_str(), &st) != 0) {
    std::fprintf(stderr, "Sarvint9: can't use the runtime directory %s, %s\n", dir.c_str(), std::strerror(errno));
    return {};
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0) {
    std::fprintf(stderr,
                 "Sarvint9: the runtime directory %s is refused: it must be a directory of user %d "
                 "without access for others (owner %d, mode %03o)\n",
                 dir.c_str(), static_cast<int>(geteuid()), static_cast<int>(st.st_uid),
                 static_cast<unsigned>(st.st_mode & 07777));
    return {};
  }
  return dir;
}

}  // namespace

const std::string& runtime_dir() {
  static const std::string dir = checked_runtime_dir();
  return dir;
}

const std::string& object_prefix() {
  static const std::string prefix = [] {
    const char* ns = std::getenv("QE_NAMESPACE");
    return namespace_prefix(ns ? ns : "");
  }();
  return prefix;
}

std::string object_path(std::string_view name) {
  const std::string& dir = runtime_dir();
  if (dir.empty()) return {};
  std::string file = object_prefix() + std::string(name);
  for (char& c : file)
    if (c == '/') c = '_';
  return dir + "/" + file;
}

bool private_to_user(int fd) {
  struct stat st{};
  return fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 0777) == 0600;
}

}  // namespace qe::platform::linux_impl
