#include "tools/QeKeyboard/layout_editor.h"

namespace qe {

int set_key_char(KeyboardLayout& layout, int level, int object, int value) {
  const int scan = scan_for_key_object(object);
  if (scan < 0 || level < 0 || level > 3) return -1;
  char16_t& entry = layout.tables[level][scan];
  if (value == kToggleDead) {
    if (is_dead_char(dead_char_of(entry))) {
      if (is_dead_marked(entry)) entry = dead_char_of(entry);
      else if ((entry & 0xFC00) == 0) entry = dead_mark(entry);
    }
  } else {
    entry = static_cast<char16_t>(value);
  }
  return entry;
}

long viewer_start_offset(long offset) {
  if (offset >= 0x370 && offset <= 0x3FF) return 0x370;
  if (offset >= 0x400 && offset <= 0x4FF) return 0x400;
  return offset;
}

long viewer_offset_after(char16_t chosen) { return chosen & ~127L; }

char16_t viewer_answer(long value) { return value > 0 && value < 0x10000 ? static_cast<char16_t>(value) : 0; }

}  // namespace qe
