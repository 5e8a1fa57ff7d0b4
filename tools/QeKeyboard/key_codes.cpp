#include "tools/QeKeyboard/key_codes.h"

#include "tools/QeKeyboard/key_tables.h"

namespace qe {

bool is_character_key(int object) {
  if (object < 2 || object > 57) return false;
  return object != 16 && object != 27 && object != 40 && object != 52 && object != 53 && object != 55;
}

bool is_modifier_switch(int object) {
  switch (object) {
    // Alt too: the press on its switch would otherwise count as a key and
    // release the Alt it has just latched.
    case 53: case 55: case 58: case 59: case 60: case 88: case 90: return true;
    default: return false;
  }
}

uint32_t special_key_code(int object) {
  // The numeric block's fixed characters, objects 100..114.
  static constexpr char16_t kNumeric[] = u"/*-789+456123\r0";
  if (object >= 100 && object <= 114 && object != 113) return kNumeric[object - 100];
  switch (object) {
    case 16: case 117: return 8;
    case 52: return 9;
    case 61: return 0x80007b;
    case 62: return 0x20;
    case 63: return 0x800079;
    case 83: return 0x1c;
    case 84: return 0x800001;
    case 85: return 0x800089;
    case 86: return 0x7f;
    case 87: return 0x800002;
    case 89: return 0x8000b3;
    case 91: return 0x80000b;
    case 93: return 0x1b;
    case 94: return 0x800008;
    case 95: return 0x800016;
    case 97: return 0x80000c;
    case 113: case 116: return 13;
    default: return 0;
  }
}

bool keeps_left_shift(int object) {
  switch (object) {
    case 84: case 85: case 87: case 89: case 91: case 94: case 95: case 97: return true;
    default: return false;
  }
}

uint32_t kana_key_code(int new_mode) { return new_mode == 2 ? 0x840070 : 0x800070; }

int kana_caption_text(int mode) { return mode == 1 ? 24 : mode == 2 ? 25 : 26; }

void KeySender::add_dead_char(char16_t c) {
  if (c && !is_listed_dead(c)) dead_chars_.push_back(c);
}

std::vector<uint32_t> KeySender::special(int object, const KeyModifiers& m, std::u16string_view key_text) {
  std::vector<uint32_t> keys;
  if (object == 115) {
    keys.assign(key_text.begin(), key_text.end());
  } else if (uint32_t code = special_key_code(object)) {
    if (m.shift) code = code == 9 ? 0x1d : code | kKeyShift;
    if (m.ctrl) code |= kKeyCtrl;
    if (m.alt && code == 0x20) code = kKeyAlt | 0x20;
    else if (m.alt && code == 9) code = kKeyAlt | 9;
    keys.push_back(code);
  }
  if (keys.empty()) return keys;
  if (pending_) keys.insert(keys.begin(), pending_);
  pending_ = 0;
  return keys;
}

std::vector<uint32_t> KeySender::character(std::u16string_view key_text, const KeyModifiers& m, bool type106_grave) {
  if (type106_grave) return {m.alt ? 0x810029u : 0x800029u};
  if (key_text.empty()) return {};
  if (is_conjunct_text(key_text)) return {key_text.begin(), key_text.end()};
  const char16_t c = key_text[0];
  if (is_listed_dead(c)) {
    if (pending_ == c) {
      pending_ = 0;
      return {c, c};
    }
    pending_ = c;
    return {};
  }
  std::vector<uint32_t> keys;
  if (!pending_) {
    keys.push_back(c);
  } else if (const char16_t composed = compose_dead_key(pending_, c)) {
    keys.push_back(composed);
  } else {
    keys = {pending_, c};
  }
  pending_ = 0;
  // Shift is already in the table's character; Ctrl keeps only letters.
  uint32_t& first = keys.front();
  if (m.ctrl) {
    if ((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')) first = (first | 0x20) - 0x60;
    else keys.erase(keys.begin());
  } else if (m.alt) {
    first |= kKeyAlt;
  }
  return keys;
}

uint32_t KeySender::next_kana() {
  kana_mode_ = (kana_mode_ + 1) % 3;
  return kana_key_code(kana_mode_);
}

}  // namespace qe
