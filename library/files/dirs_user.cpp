// The per-user directory.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "library/files/dirs.h"
#include "library/connection/display_name.h"
#include "library/files/files_internal.h"
#include "library/core/heap.h"
#include "library/core/paths.h"
#include "library/text/text.h"

namespace qe {

namespace {

// Remembered per display name: a changed display has its own directory.
std::string g_cached_dir;
std::string g_cached_display;

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates every missing directory along an absolute path.
bool make_directories(const std::string& path) {
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != '/') continue;
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return is_directory(path);
}

std::string without_trailing_slashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// USER_PATH, else the configuration home of the user, else a directory named
// by the caller's buffer ("SARVINT9:<dir>"), else one beside the installation.
std::string base_directory(const char* buffer) {
  const char* user_path = std::getenv("USER_PATH");
  proto_line(std::string("getenv(\"USER_PATH\") = ") + (user_path ? user_path : "NULL"));
  if (user_path && *user_path) return user_path;
  // Relative XDG_CONFIG_HOME values are to be ignored.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') return std::string(xdg) + "/sarvint9";
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.config/sarvint9";
  if (buffer && std::strncmp(buffer, "SARVINT9:", 9) == 0)
    return std::string(buffer + 9, strnlen(buffer + 9, QE_USER_PATH_BUFFER - 10));
  const std::string install = install_dir();
  const size_t slash = install.rfind('/');
  if (slash == std::string::npos) return {};
  return install.substr(0, slash + 1) + "SARVINT9";
}

std::optional<std::string> find_user_directory(const char* buffer) {
  const std::string& display = display_name();
  if (!g_cached_dir.empty() && g_cached_display == display && is_directory(g_cached_dir)) return g_cached_dir;

  std::string dir = without_trailing_slashes(base_directory(buffer));
  if (dir.empty() || dir[0] != '/') return std::nullopt;
  if (dir != "/") dir += '/';
  dir += "USER";
  std::string own;
  for (char c : display)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') own += c;
  if (!own.empty()) dir += "/" + own;
  if (!make_directories(dir)) return std::nullopt;
  if (!display.empty()) {
    g_cached_dir = dir;
    g_cached_display = display;
  }
  return dir;
}

// The user directory as a native path, made when missing; nullopt when it
// cannot be made.
std::optional<std::string> user_directory(const char* buffer) {
  proto_line(std::string(1, kProtoEntry) + "qe_get_sarvint9_user_path()");
  auto dir = find_user_directory(buffer);
  proto_line(std::string(1, kProtoExit) + "qe_get_sarvint9_user_path() = \"" + dir.value_or("") + "\"");
  return dir;
}

}  // namespace

}  // namespace qe

using namespace qe;

extern "C" {

QE_API int qe_get_sarvint9_user_pathA(char* buffer) {
  if (!_qe_addr_check(reinterpret_cast<intptr_t>(buffer))) return -1;
  auto dir = user_directory(buffer);
  auto wide = dir ? wide_from_native(*dir) : std::nullopt;
  const std::string narrow = wide ? text8(wide->c_str()) : std::string();
  if (narrow.empty() || narrow.size() >= QE_USER_PATH_BUFFER) {
    buffer[0] = 0;
    return -1;
  }
  std::memcpy(buffer, narrow.c_str(), narrow.size() + 1);
  return static_cast<int>(narrow.size());
}

QE_API int qe_get_sarvint9_user_pathW(qe_wchar* buffer) {
  if (!_qe_addr_check(reinterpret_cast<intptr_t>(buffer))) return -1;
  // The caller's 16-bit buffer cannot name a base directory.
  auto dir = user_directory(nullptr);
  auto wide = dir ? wide_from_native(*dir) : std::nullopt;
  if (!wide || wide->size() >= QE_USER_PATH_BUFFER) {
    buffer[0] = 0;
    return -1;
  }
  unicode_cpy(buffer, wide->c_str());
  return static_cast<int>(wide->size());
}

}  // extern "C"
