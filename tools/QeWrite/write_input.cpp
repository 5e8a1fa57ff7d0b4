#include "tools/QeWrite/write_input.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <memory>

namespace qe::write {
namespace {

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

int pumped_event(int code, Qe_event& e, const TextPlace& place) {
  if (e.cursor_y1 & 0x8000) e.cursor_y1 &= 0xFFFF;
  if (code != kEventValue) return code;
  if (e.object == kEventClose) return kEventClose;
  if (e.object < 0x3000000 || e.object > 0x3FFFFFF) return code;
  e.button = e.object & 0xFFFFFF;
  e.tree = place.tree;
  e.object = place.object;
  e.cursor_x1 = place.column;
  e.cursor_y1 = place.line;
  return kEventKey;
}

std::string message_text(const char* bytes, size_t size) {
  if (!bytes) return {};
  const size_t n = std::min(size, kMessageText);
  return std::string(bytes, strnlen(bytes, n));
}

SplitPath split_path(std::string_view given) {
  SplitPath s;
  const size_t cut = given.find_last_of("/\\");
  if (cut != std::string_view::npos) {
    s.directory = std::string(given.substr(0, cut));
    s.name = std::string(given.substr(cut + 1));
  } else {
    s.name = std::string(given);
  }
  if (s.name.empty()) s.name = "unnamed";
  s.path = s.directory.empty() && cut == std::string_view::npos ? s.name : s.directory + "/" + s.name;
  return s;
}

std::string fix_letter_case(const std::string& path, const std::string& current) {
  const size_t cut = path.find_last_of("/\\");
  const std::string directory = cut == std::string::npos ? current : path.substr(0, cut == 0 ? 1 : cut);
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  const std::string look = cut == std::string::npos ? current + "/" + name : path;
  if (name.empty() || exists(look)) return path;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), ::closedir);
  if (!dir) return path;
  while (const dirent* entry = ::readdir(dir.get())) {
    if (same_ignoring_case(entry->d_name, name))
      return (cut == std::string::npos ? std::string() : path.substr(0, cut + 1)) + entry->d_name;
  }
  return path;
}

}  // namespace qe::write
