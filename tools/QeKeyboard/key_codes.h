// What a click on a key of the soft keyboard sends: special keys map to fixed
// codes, character keys go through dead keys and the modifiers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qe {

constexpr uint32_t kKeyAlt = 0x10000;
constexpr uint32_t kKeyCtrl = 0x20000;
constexpr uint32_t kKeyShift = 0x40000;

// The switch objects as a click reads them.
struct KeyModifiers {
  bool shift = false;  // 55 or 58
  bool ctrl = false;   // 59 or 90
  bool alt = false;    // 60
  bool altgr = false;  // 88
};

// Objects 2..57 other than Backspace, the submenu title, Tab, Caps and Shift.
bool is_character_key(int object);

// Switches whose click only refreshes the captions.
bool is_modifier_switch(int object);

// The code of a special key; 0 for none. 115 sends its text instead.
uint32_t special_key_code(int object);

// Left Shift stays latched after the navigation keys.
bool keeps_left_shift(int object);

// Kana key: the code for the step into `new_mode` and the resource text of
// its caption.
uint32_t kana_key_code(int new_mode);
int kana_caption_text(int mode);

// Dead-key and kana state across clicks.
class KeySender {
 public:
  // Called for each dead character a caption shows.
  void add_dead_char(char16_t c);
  void clear_dead_chars() { dead_chars_.clear(); }
  bool is_listed_dead(char16_t c) const { return dead_chars_.find(c) != std::u16string::npos; }
  char16_t pending() const { return pending_; }

  // Codes of a special key; `key_text` is the decimal key's text.
  std::vector<uint32_t> special(int object, const KeyModifiers& m, std::u16string_view key_text = {});
  // Codes of a character key showing `key_text`; `type106_grave` for object 2
  // in the 106-key type.
  std::vector<uint32_t> character(std::u16string_view key_text, const KeyModifiers& m, bool type106_grave = false);

  // Advances the kana mode and gives the code to send.
  uint32_t next_kana();
  int kana_mode() const { return kana_mode_; }
  void reset_kana() { kana_mode_ = 0; }

 private:
  std::u16string dead_chars_;
  char16_t pending_ = 0;
  int kana_mode_ = 0;
};

}  // namespace qe
