// The editor's settings and their file: UTF-16 little-endian "KEY:value" lines
// after the mark FF FE, in the user directory.
#ifndef QE_TOOLS_QEWRITE_SETTINGS_FILE_H
#define QE_TOOLS_QEWRITE_SETTINGS_FILE_H

#include <array>
#include <string>
#include <string_view>

#include "tools/QeWrite/colouring.h"
#include "tools/QeWrite/line_table.h"

namespace qe::write {

inline constexpr size_t kSettingTextLimit = 256;

struct EditorSettings {
  Text search, replace_old, replace_new;
  int case_sensitive = 0;
  int font_height = 12;
  int font_type = 0;
  int font_colour = -1;  // -1: the server's colour
  int background = -1;
  std::array<ClassLook, 5> classes = ColourScheme{}.classes;
  bool classic = false;
  int insert = 1;
  int indent_lines = 1;
  int tab_handling = 0;  // 0: a tab; n: n spaces
  Text encoding;
};

// Which dialog writes: each keeps its own values over what the file held.
enum SettingsPart : int { kPartSearch = 6, kPartReplace = 7, kPartAll = 15 };

[[nodiscard]] std::string settings_bytes(const EditorSettings& s);
// Takes the values of a file's bytes; keys are matched at line starts only.
void parse_settings(std::string_view bytes, EditorSettings& s);
// False when the file cannot be read (the settings stay).
bool read_settings_file(const std::string& path, EditorSettings& s);
// Writes the whole file for `part`; false when it cannot be written.
bool write_settings_file(const std::string& path, EditorSettings& s, int part);
// "<user directory>/QeWrite.mem", empty without a user directory.
[[nodiscard]] std::string settings_path();

}  // namespace qe::write

#endif
