// QeBitmap's command line.
#include "tools/QeBitmap/bitmap_options.h"

#include <cstdlib>

#include "library/remote/remote.h"

namespace qe::bitmap {
namespace {

constexpr size_t kMaxMainName = 99;

std::string unquoted(std::string s) {
  if (!s.empty() && s.front() == '"') s.erase(0, 1);
  if (!s.empty() && s.back() == '"') s.pop_back();
  return s;
}

std::optional<int> number(const std::string& s) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end || v < -1000000 || v > 1000000) return std::nullopt;
  return int(v);
}

// Only a leading '/' or '\' makes a name absolute here; remote names stay as given.
bool is_relative(const std::string& name) {
  std::string copy = name;  // the check rewrites separators in place
  return !name.empty() && name[0] != '/' && name[0] != '\\' && qe_is_remote_nameA(copy.data()) <= 0;
}

}  // namespace

Options parse_options(const std::vector<std::string>& args, const std::string& working_directory) {
  Options o;
  std::string previous;
  for (const std::string& a : args) {
    if (a == "-?") {
      o.usage = true;
    } else if (a.rfind("-kx=", 0) == 0) {
      o.x = number(a.substr(4));
    } else if (a.rfind("-ky=", 0) == 0) {
      o.y = number(a.substr(4));
    } else if (a == "-n") {
      o.no_frame = true;
    } else if (a.rfind("-m=", 0) == 0) {
      o.main_name = unquoted(a.substr(3)).substr(0, kMaxMainName);
    } else if (a.rfind("-T=", 0) == 0) {
      o.title = a.substr(3);
    } else if (a == "-creat") {
      o.create = true;
      o.module_name = module_name_of(unquoted(previous));
    } else if (!a.empty() && a[0] != '-' && o.file.empty()) {
      o.file = unquoted(a);
      if (is_relative(o.file)) o.file = working_directory + "/" + o.file;
    }
    previous = a;
  }
  return o;
}

std::string module_name_of(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

const char* usage_text() {
  return "function     show BITMAP-file\n"
         "-kx=         x koordinate in pixel\n"
         "-ky=         y koordinate in pixel\n"
         "-n           draw without windowelements\n"
         "-m=          set mainlinename\n";
}

}  // namespace qe::bitmap
