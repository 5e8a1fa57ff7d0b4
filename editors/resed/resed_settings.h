// QeResEd.cfg: the designer's settings, one "KEY:value" item a line. The text
// is made and read here; the files and the window are the program's.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace qe::resed {

constexpr size_t kPathMax = 1023;      // characters of a path value
constexpr size_t kSettingsMax = 10000;  // bytes the writer's buffer holds

struct Settings {
  std::string default_path, source_path;
  long delete_x = -1, delete_y = -1;
  bool maximized = false;
  bool has_placement = false;
  long x = 0, y = 0, width = 0, height = 0;
  long grid = 4;
  long screen_width = 640, screen_height = 480;
  bool show_info = false, show_pools = false, show_windows = true, show_dialogs = true;
  std::vector<std::string> paths;  // the recent files, in list order
};

// The file's text, its lines in the writer's order.
std::string settings_text(const Settings& s);

// Reads a settings text; keys are found anywhere, a missing key keeps the
// default, a grid below 1 keeps 4.
Settings settings_parse(const std::string& text);

// The next number of a "KEY:n,n,..." line from `position` (1-based hit of the
// key, that is the 0-based index of its second character); advances it.
long settings_read_number(const std::string& text, size_t& position);

}  // namespace qe::resed
