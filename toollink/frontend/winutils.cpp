#include "toollink/frontend/winutils.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

char g_install[WIN_PATH_MAX + 1];

bool is_dir(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A "SARVINT9" folder beside the program, else the folder above the
// program's BIN32 (the installed layout).
std::string find_install(const std::string& dir) {
  if (is_dir(dir + "/SARVINT9")) return dir + "/SARVINT9";
  size_t cut = dir.rfind('/');
  if (cut != std::string::npos && dir.compare(cut + 1, std::string::npos, "BIN32") == 0)
    return cut == 0 ? std::string("/") : dir.substr(0, cut);
  return dir + "/SARVINT9";
}

}  // namespace

void WinSetEnvironmentVariables(void) {
  char self[WIN_PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", self, WIN_PATH_MAX);
  if (n <= 0 || n >= WIN_PATH_MAX) exit(1);
  self[n] = 0;
  char* slash = strrchr(self, '/');
  if (!slash) exit(1);
  *slash = 0;
  std::string dir = *self ? self : "/";
  if (chdir(dir.c_str()) != 0) exit(1);
  std::string install = find_install(dir);
  snprintf(g_install, sizeof g_install, "%s", install.c_str());
  std::string old = getenv("PATH") ? std::string(getenv("PATH")).substr(0, WIN_ENV_PATH_MAX) : std::string();
  std::string path = install + "/BIN32";
  if (!old.empty()) path += ":" + old;
  if (path.size() > WIN_ENV_PATH_MAX) path.resize(WIN_ENV_PATH_MAX);
  setenv("PATH", path.c_str(), 1);
  setenv("SARVINT9", install.c_str(), 1);
}

const char* WinGetInstallDir(void) { return g_install; }

int WinGetNumArgs(const char* text) {
  int count = 1;
  for (const char* p = text; p && *p; ++p)
    if (*p == ' ' && p[1] != ' ') ++count;
  return count;
}

void WinSplitArgs(char** argv, char* text) {
  int i = 0;
  argv[i++] = text;
  for (char* p = text; p && *p; ++p) {
    if (*p != ' ') continue;
    *p = 0;
    while (p[1] == ' ') ++p;
    argv[i++] = p + 1;
  }
  argv[i] = nullptr;
}

int ovt_fnmatch(const char* pattern, const char* text) {
  // Backtracking over the last '*' keeps this linear in practice and free of recursion.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*text) {
    if (*pattern == '*') {
      star = pattern++;
      resume = text;
    } else if (*pattern == '?' || *pattern == *text) {
      ++pattern;
      ++text;
    } else if (star) {
      pattern = star + 1;
      text = ++resume;
    } else {
      return 0;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

namespace qe::frontend {

int _os_cmpnam(const char* pattern, const char* text, int length, int* result) {
  if (ovt_fnmatch(pattern, text)) return 0;
  if (result) *result = strncasecmp(pattern, text, static_cast<size_t>(length < 0 ? 0 : length));
  return 1;
}

int parse_ipv4(const char* text, uint32_t* address) {
  uint32_t value = 0;
  const char* p = text;
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0 && *p++ != '.') return -1;
    int digits = 0, part = 0;
    while (*p >= '0' && *p <= '9' && digits < 3) part = part * 10 + (*p++ - '0'), ++digits;
    if (digits == 0 || part > 255) return -1;
    value = (value << 8) | static_cast<uint32_t>(part);
  }
  if (*p != 0 || value == 0xFFFFFFFFu) return -1;
  *address = value;
  return 0;
}

}  // namespace qe::frontend

int AutoFileExtension(char* path, int size, const char* filter) {
  if (!path || !filter || strlen(filter) <= 2 || filter[0] != '*') return 0;
  const char* ext = filter + 1;
  size_t len = strlen(path), elen = strlen(ext);
  if (len >= elen && strcasecmp(path + len - elen, ext) == 0) return static_cast<int>(len);
  if (static_cast<long>(len) >= static_cast<long>(size) - static_cast<long>(elen) - 1) return 0;
  memcpy(path + len, ext, elen + 1);
  return static_cast<int>(len + elen);
}
