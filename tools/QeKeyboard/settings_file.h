// The soft keyboard's per-user settings, QeKeyboard.cfg: lines "Key:value" in
// 8-bit text, each key looked up anywhere in the file.
#pragma once

#include <string>
#include <string_view>

namespace qe {

constexpr int kSettingsDocked = 1;

struct KeyboardSettings {
  std::string layout;  // empty: none
  long scaling = 0;    // per cent of the base size
  long vertical_scaling = 0;
  long color = -1;
  long transparency = 0;
  int flags = 0;
};

// A record from the file's text; keys not found stay 0 (colour too).
KeyboardSettings parse_keyboard_settings(std::string_view text);
std::string format_keyboard_settings(const KeyboardSettings& s);

// The file in the user directory; empty when there is none.
std::string keyboard_settings_file();

// A missing or unreadable file gives the cleared record.
KeyboardSettings read_keyboard_settings(const std::string& path);
// 1 when written, else 0.
int write_keyboard_settings(const std::string& path, const KeyboardSettings& s);

// What the settings window ends with.
struct SettingsOutcome {
  long scaling = 0, vertical_scaling = 0, transparency = 0;
  int flags = 0;
  long color = -1;
  bool color_chosen = false;
  std::string selected_layout;  // empty: none selected
};

// False when the outcome matches the record, so that nothing is written;
// else the record takes the new values.
bool apply_settings_outcome(KeyboardSettings& record, const SettingsOutcome& o);

}  // namespace qe
