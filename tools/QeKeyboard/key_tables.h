// The soft keyboard's key tables: four levels of 96 UTF-16 units by scan index,
// the fixed map from scan index to key object, dead keys and conjunct keys.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qe {

constexpr int kScanCount = 96;
constexpr int kNoKeyObject = 65535;

// Keyboard types are held as their menu objects.
constexpr int kType101 = 73;
constexpr int kType102 = 74;
constexpr int kType106 = 75;

using KeyTable = std::array<char16_t, kScanCount>;

struct KeyboardLayout {
  std::array<KeyTable, 4> tables{};
  int type_object = kType106;
};

// The United States layout the keyboard uses until a file is read.
KeyboardLayout builtin_us_layout();

// Object of the keyboard form showing a scan index; kNoKeyObject for none.
int key_object_for_scan(int scan);
// Scan index a key object shows, or -1.
int scan_for_key_object(int object);

// Switch states of the keyboard form.
struct ModifierState {
  bool shift = false;  // 55 or 58
  bool caps = false;   // 53
  bool altgr = false;  // 88
  bool ctrl = false;   // 59 or 90
};

// Index 0..3 of the table in use. Ctrl turns the other modifiers off; kana
// modes 1 and 2 use the AltGr levels.
int current_key_table(const ModifierState& m, int kana_mode);

// A dead key is stored as 0xE000 + its character (below 0x400).
constexpr bool is_dead_marked(char16_t v) { return (v & 0xFC00) == 0xE000; }
constexpr char16_t dead_char_of(char16_t v) { return static_cast<char16_t>(v & 0x3FF); }
constexpr char16_t dead_mark(char16_t c) { return static_cast<char16_t>(0xE000 + c); }

// One of the fifteen characters with a row in the dead-key table.
bool is_dead_char(char16_t c);
// The character a dead key composes with base; 0 when the pair is unknown.
char16_t compose_dead_key(char16_t dead, char16_t base);

// The sequence a conjunct placeholder stands for; empty for other values.
std::u16string_view conjunct_sequence(char16_t placeholder);
bool is_conjunct_text(std::u16string_view text);

// What a key shows for a table entry (dead mark removed, conjuncts expanded,
// katakana in kana mode 2).
std::u16string key_caption(char16_t value, int kana_mode);

}  // namespace qe
