#include "editors/resed/resed_settings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace qe::resed {
namespace {

constexpr size_t kNumberField = 79;

// The 1-based position of the first hit from `from` (1-based), 0 for none.
size_t find_key(const std::string& text, const char* key, size_t from = 1) {
  const size_t at = text.find(key, from - 1);
  return at == std::string::npos ? 0 : at + 1;
}

// The rest of the line after `at`, at most a path's length.
std::string line_after(const std::string& text, size_t at) {
  const size_t end = text.find_first_of("\r\n", at);
  std::string value = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  if (value.size() > kPathMax) value.resize(kPathMax);
  return value;
}

long to_long(const std::string& field) {
  errno = 0;
  const long v = std::strtol(field.c_str(), nullptr, 10);
  return errno == ERANGE ? 0 : v;
}

}  // namespace

std::string settings_text(const Settings& s) {
  std::string out;
  char line[128];
  out += "DEFAULT:" + s.default_path + "\n";
  out += "SOURCE:" + s.source_path + "\n";
  std::snprintf(line, sizeof line, "DELETE:%ld,%ld\n", s.delete_x, s.delete_y);
  out += line;
  // Without a line end: the placement follows on the same line.
  if (s.maximized) out += "SHOW_MAXIMIZED:";
  std::snprintf(line, sizeof line, "PLACEMENT:%ld,%ld,%ld,%ld\n", s.x, s.y, s.width, s.height);
  out += line;
  std::snprintf(line, sizeof line, "GRID:%ld\n", s.grid);
  out += line;
  std::snprintf(line, sizeof line, "SCREEN:%ld,%ld\n", s.screen_width, s.screen_height);
  out += line;
  for (const std::string& p : s.paths) out += "PATH:" + p + "\n";
  if (s.show_info) out += "INFO:on\n";
  if (s.show_pools) out += "POOL:on\n";
  if (s.show_windows) out += "WINDOW:on\n";
  if (s.show_dialogs) out += "DIALOG:on\n";
  return out;
}

long settings_read_number(const std::string& text, size_t& position) {
  std::string field;
  while (position < text.size()) {
    const char c = text[position];
    if (c == '\r' || c == '\n' || c == 0) break;
    ++position;
    if (c == ':') field.clear();
    else if (c == ',') break;
    else if (field.size() < kNumberField) field += c;
  }
  return to_long(field);
}

Settings settings_parse(const std::string& text) {
  Settings s;
  if (size_t at = find_key(text, "DELETE:")) {
    s.delete_x = settings_read_number(text, at);
    s.delete_y = settings_read_number(text, at);
  }
  if (size_t at = find_key(text, "PLACEMENT:")) {
    s.has_placement = true;
    s.x = settings_read_number(text, at);
    s.y = settings_read_number(text, at);
    s.width = settings_read_number(text, at);
    s.height = settings_read_number(text, at);
    s.maximized = find_key(text, "SHOW_MAXIMIZED") != 0;
  }
  if (size_t at = find_key(text, "SCREEN:")) {
    s.screen_width = settings_read_number(text, at);
    s.screen_height = settings_read_number(text, at);
  }
  if (size_t at = find_key(text, "GRID:")) {
    // New windows are laid out in steps of the grid: below 1 it would divide by 0.
    const long grid = settings_read_number(text, at);
    if (grid >= 1) s.grid = grid;
  }
  if (size_t at = find_key(text, "FAULT:")) s.default_path = line_after(text, at + 5);
  if (size_t at = find_key(text, "OURCE:")) s.source_path = line_after(text, at + 5);
  s.show_info = find_key(text, "INFO:on") != 0;
  s.show_pools = find_key(text, "POOL:on") != 0;
  s.show_windows = find_key(text, "WINDOW:on") != 0;
  s.show_dialogs = find_key(text, "DIALOG:on") != 0;
  for (size_t at = find_key(text, "PATH:"); at; at = find_key(text, "PATH:", at + 5))
    s.paths.push_back(line_after(text, at + 4));
  return s;
}

}  // namespace qe::resed
