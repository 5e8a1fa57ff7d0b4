#include "tools/QeKeyboard/settings_file.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "files/dirs.h"
#include "tools/QeKeyboard/keyboard_placement.h"

namespace qe {
namespace {

// Longer files and layout paths are not ours; the rest is ignored.
constexpr size_t kMaxSettingsFile = 64 * 1024;
constexpr size_t kMaxLayoutPath = 1000;

// The value after `key`: blanks skipped, up to the end of the line.
bool find_value(std::string_view text, std::string_view key, std::string_view& value) {
  // A key inside a longer word ("Scaling:" in "VerticalScaling:") does not count.
  size_t at = text.find(key);
  while (at != std::string_view::npos && at > 0 && std::isalpha(static_cast<unsigned char>(text[at - 1])))
    at = text.find(key, at + 1);
  if (at == std::string_view::npos) return false;
  size_t b = at + key.size();
  while (b < text.size() && text[b] == ' ') ++b;
  size_t e = b;
  while (e < text.size() && text[e] != '\0' && text[e] != '\r' && text[e] != '\n') ++e;
  value = text.substr(b, e - b);
  return true;
}

long number(std::string_view v) { return parse_decimal(std::string(v).c_str()); }

}  // namespace

KeyboardSettings parse_keyboard_settings(std::string_view text) {
  KeyboardSettings s;
  s.color = 0;
  std::string_view v;
  if (find_value(text, "Layout:", v) && v.size() <= kMaxLayoutPath) s.layout = v;
  if (find_value(text, "Scaling:", v)) {
    const size_t comma = v.find(',');
    s.scaling = number(v.substr(0, comma));
    if (comma != std::string_view::npos) s.vertical_scaling = number(v.substr(comma + 1));
  }
  if (find_value(text, "VerticalScaling:", v)) s.vertical_scaling = number(v);
  if (find_value(text, "Position:Docked", v)) s.flags |= kSettingsDocked;
  if (find_value(text, "Color:", v)) s.color = number(v);
  if (find_value(text, "Transparency:", v)) s.transparency = number(v);
  return s;
}

std::string format_keyboard_settings(const KeyboardSettings& s) {
  std::string out;
  char line[96];
  if (!s.layout.empty()) out += "Layout:" + s.layout + "\n";
  std::snprintf(line, sizeof line, "Scaling:%ld,%ld\nColor:%ld\n", s.scaling, s.vertical_scaling, s.color);
  out += line;
  if (s.flags & kSettingsDocked) out += "Position:Docked\n";
  if (s.transparency != 0) {
    std::snprintf(line, sizeof line, "Transparency:%ld\n", s.transparency);
    out += line;
  }
  return out;
}

std::string keyboard_settings_file() {
  char dir[QE_USER_PATH_BUFFER];
  if (qe_get_sarvint9_user_pathA(dir) < 0) return {};
  return std::string(dir) + "/QeKeyboard.cfg";
}

KeyboardSettings read_keyboard_settings(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return parse_keyboard_settings({});
  std::string text(kMaxSettingsFile, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  return parse_keyboard_settings(text);
}

int write_keyboard_settings(const std::string& path, const KeyboardSettings& s) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return 0;
  out << format_keyboard_settings(s);
  return out.good() ? 1 : 0;
}

bool apply_settings_outcome(KeyboardSettings& record, const SettingsOutcome& o) {
  const bool same = o.scaling == record.scaling && o.vertical_scaling == record.vertical_scaling &&
                    o.flags == record.flags && (!o.color_chosen || o.color == record.color) &&
                    o.transparency == record.transparency && !o.selected_layout.empty() &&
                    o.selected_layout == record.layout;
  if (same) return false;
  record.scaling = o.scaling;
  record.vertical_scaling = o.vertical_scaling;
  record.flags = o.flags;
  if (o.color_chosen) record.color = o.color;
  record.transparency = o.transparency;
  if (!o.selected_layout.empty()) record.layout = o.selected_layout;
  return true;
}

}  // namespace qe
