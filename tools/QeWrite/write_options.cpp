#include "tools/QeWrite/write_options.h"

#include <algorithm>
#include <cstdlib>

namespace qe::write {
namespace {

// A decimal number as atol reads it: a bad number counts as 0.
long number(std::string_view text) { return std::strtol(std::string(text).c_str(), nullptr, 10); }

bool take(std::string_view arg, std::string_view key, std::string_view& rest) {
  if (arg.substr(0, key.size()) != key) return false;
  rest = arg.substr(key.size());
  return true;
}

std::string unquote_path(std::string_view arg) {
  if (!arg.empty() && arg.front() == '"') arg.remove_prefix(1);
  if (!arg.empty() && arg.back() == '"') arg.remove_suffix(1);
  return std::string(arg);
}

// Options that name objects or tasks: read before the own resource is loaded.
bool caller_option(std::string_view a, WriteOptions& o) {
  std::string_view v;
  CallerObjects& c = o.objects;
  if (take(a, "-rsc=", v)) {
    c.resource = int(number(v));
    o.embedded_resource = true;
  } else if (take(a, "-w=", v)) {
    c.window = int(number(v));
  } else if (take(a, "-n=", v)) {
    c.text = int(number(v));
  } else if (take(a, "-pid=", v)) {
    o.notify_pid = int32_t(number(v));
  } else if (take(a, "-ins=", v)) {
    c.insert = int(number(v));
  } else if (take(a, "-line=", v)) {
    c.line = int(number(v));
  } else if (take(a, "-col=", v)) {
    c.column = int(number(v));
  } else if (take(a, "-code=", v)) {
    c.encoding = int(number(v));
  } else if (take(a, "-ctrl=", v)) {
    c.margin = int(number(v));
  } else if (take(a, "-icon=", v)) {
    o.icon = int(number(v));
  } else {
    return false;
  }
  return true;
}

bool text_option(std::string_view a, WriteOptions& o) {
  std::string_view v;
  if (take(a, "-dm=", v)) {
    o.mode = Mode::module;
    o.module = std::string(v);
  } else if (take(a, "-m=", v)) {
    o.mode = Mode::plain_module;
    o.module = std::string(v);
  } else if (take(a, "-f=", v)) {
    o.have_search = true;
    o.search = unquote_search(v);
  } else if (take(a, "-l=", v)) {
    o.goto_line = int(number(v));
  } else if (take(a, "-font=", v)) {
    o.font_height = font_height_of(number(v));
  } else if (take(a, "-rs=", v)) {
    o.end_pid = int32_t(number(v));
  } else if (take(a, "-bc=", v)) {
    o.background = int(number(v));
  } else if (take(a, "-tc=", v)) {
    o.text_colour = int(number(v));
  } else {
    return false;
  }
  return true;
}

}  // namespace

int font_height_of(long value) {
  static constexpr long kHeights[] = {8, 10, 12, 16, 18, 20, 24, 32};
  return std::find(std::begin(kHeights), std::end(kHeights), value) != std::end(kHeights) ? int(value) : 12;
}

std::string unquote_search(std::string_view text) {
  if (!text.empty() && text.front() == '"') {
    text.remove_prefix(1);
    if (!text.empty() && text.back() == '"') text.remove_suffix(1);
  }
  // A quote left at the end closes a quoted pair only when the count is even.
  if (!text.empty() && text.back() == '"' && std::count(text.begin(), text.end(), '"') % 2 == 0)
    text.remove_suffix(1);
  return std::string(text);
}

WriteOptions parse_write_options(const std::vector<std::string>& args) {
  WriteOptions o;
  for (const std::string& a : args) {
    if (a == "-?") o.usage = true;
    if (caller_option(a, o) || text_option(a, o)) continue;
    if (!a.empty() && a.front() != '-' && o.path.empty()) o.path = unquote_path(a);
  }
  if (o.mode != Mode::file) o.path.clear();
  return o;
}

std::vector<std::string> usage_lines(std::string_view version, std::string_view date) {
  return {"\n\nQeWrite <path> [opt]",
          "\nmaker                   Sarvint9",
          "\n                        operator panel software",
          "\nversion                 " + std::string(version),
          "\ndate                    " + std::string(date),
          "\nfunction:               edit a file",
          "\nOptions:",
          "\n      -m=<name>         edit datamodul",
          "\n      -f=<\"search\">   search_string in quotes",
          "\n      -l=<line>         line number",
          "\n      -font=<height>    fontheight in pixel",
          "\n      -rs=<pid>         signal to <pid> when terminating\n"};
}

}  // namespace qe::write
