// The path and text helpers of the C skeleton: relative include paths, line
// ends, numbered names and the installation directory.
#include <string>
#include <vector>

#include "editors/resed/skeleton/skeleton_text.h"
#include "library/Sarvint9.h"

namespace qe::resed::skeleton {
namespace {

std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  std::string part;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!part.empty() && part != ".") out.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty() && part != ".") out.push_back(part);
  return out;
}

bool is_absolute(const std::string& path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); }

}  // namespace

std::string installation_dir() {
  char buffer[2048] = {};
  if (qe_get_sarvint9_pathA(buffer) == -1) return "";
  std::string dir = buffer;
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  return dir;
}

std::string relative_path(const std::string* target, const std::string& dir) {
  const std::string to = target ? *target : installation_dir() + "/DEFS/Sarvint9";
  const std::vector<std::string> t = components(to), d = components(dir);
  size_t common = 0;
  while (common < t.size() && common < d.size() && t[common] == d[common]) ++common;
  // Paths of different roots share nothing to climb from.
  const bool same_root = is_absolute(to) == is_absolute(dir) && (is_absolute(to) || common > 0);
  if (!same_root || t.empty()) return to;
  std::string out;
  for (size_t i = common; i < d.size(); ++i) out += "../";
  for (size_t i = common; i < t.size(); ++i) out += t[i] + (i + 1 < t.size() ? "/" : "");
  return out;
}

size_t line_ends_convert(std::string& text, int mode) {
  if (mode != 2) return text.size();
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  text.swap(out);
  return text.size();
}

bool name_is_numbered(std::string_view text) {
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace qe::resed::skeleton
