// QeShowFont's command line.
#include "tools/QeShowFont/options.h"

#include <cstdlib>

namespace qe::showfont {

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  for (const std::string& a : args) {
    if (a == "-?") {
      o.usage = true;
    } else if (a == "-rmdef") {
      o.remove_defaults = true;
    } else if (a.rfind("-select=", 0) == 0) {
      o.select = std::strtol(a.c_str() + 8, nullptr, 10);
    } else if (a.rfind("-offset=", 0) == 0) {
      const long code = std::strtol(a.c_str() + 8, nullptr, 0);
      o.first_code = code < 0 ? 0 : (code > 0xFFFF ? 0xFFFF : code) & ~15L;
    } else if (!a.empty() && a[0] != '-' && o.font.empty()) {
      o.font = a;
    }
  }
  return o;
}

const char* usage_text() {
  return "\nfunction:              show a font"
         "\n-rmdef                 remove default characters\n";
}

}  // namespace qe::showfont
