#include "editors/treeed/treeed_options.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "library/trace/debug_channel.h"

namespace qe::treeed {
namespace {

// atol rules, truncated to the 32 bits the designer passes.
int32_t number(const char* text) { return static_cast<int32_t>(std::atol(text)); }

// One leading quote is skipped; a trailing quote of the whole entry is cut.
std::string quoted_value(std::string_view arg, size_t prefix) {
  std::string_view v = arg.substr(prefix);
  if (!v.empty() && v.front() == '"') v.remove_prefix(1);
  if (arg.back() == '"' && !v.empty()) v.remove_suffix(1);
  return std::string(v);
}

bool take(std::string_view arg, std::string_view key, const char*& value) {
  if (arg.substr(0, key.size()) != key) return false;
  value = arg.data() + key.size();
  return true;
}

void scan_one(std::string_view arg, Options& o) {
  const char* v = nullptr;
  if (take(arg, "-pfad=", v)) o.resource = number(v);
  else if (take(arg, "-b=", v)) o.tree = number(v);
  else if (take(arg, "-d=", v)) o.delete_icon = number(v);
  else if (take(arg, "-typ=", v)) o.kind = number(v);
  else if (take(arg, "-p=", v)) o.designer = number(v);
  else if (take(arg, "-l=", v)) o.language = number(v);
  else if (take(arg, "-x=", v)) o.panel_width = number(v), o.has_panel_width = true;
  else if (take(arg, "-y=", v)) o.panel_height = number(v), o.has_panel_height = true;
  else if (take(arg, "-hmi=", v)) o.hmi = quoted_value(arg, 5), o.has_hmi = true;
  else if (take(arg, "-xml=", v)) o.xml = quoted_value(arg, 5), o.has_xml = true;
  else if (arg == "-ne") o.no_exchange = true;
}

}  // namespace

bool wants_usage(int argc, const char* const* argv) {
  if (argc >= 1 && argc <= 6) return true;
  for (int i = 0; i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], "-?") == 0) return true;
  return false;
}

Options parse_options(int argc, const char* const* argv) {
  Options o;
  for (int i = 0; i < argc; ++i)
    if (argv[i] && argv[i][0]) scan_one(argv[i], o);
  for (int i = 1; i < argc; ++i)
    if (argv[i] && std::strncmp(argv[i], "-o=", 3) == 0) {
      o.object = number(argv[i] + 3);
      break;
    }
  return o;
}

void print_usage() {
  qe_dll_printf("\n\nQeTreeEd");
  qe_dll_printf("\nversion        %s", "Version 7.4.06 Rev 45");
  qe_dll_printf("\ndate           %s", "03. 11. 2021");
  qe_dll_printf("\nfunction:      edit a formular");
  qe_dll_printf("\n               program can only be used with QeResEd\n");
}

}  // namespace qe::treeed
