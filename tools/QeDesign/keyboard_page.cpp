// The soft-keyboard page and the frame bytes of the preview samples.
#include "tools/QeDesign/keyboard_page.h"

#include <algorithm>
#include <cstdio>

namespace qe::qedesign {
namespace {

constexpr int32_t kWidthSet = 0x101, kHeightSet = 0x202, kFontTypeSet = 0x04, kFontHeightSet = 0x08,
                  kKeyColourSet = 0x10, kFontColourSet = 0x20, kFunctionColourSet = 0x40, kDcColourSet = 0x80;

int percent(int32_t stored) { return stored <= 0 ? 100 : stored; }

void append(std::string& s, const char* format, long value) {
  char part[48];
  std::snprintf(part, sizeof part, format, value);
  s += part;
}

}  // namespace

KeyboardPage keyboard_page(const design_header& h) {
  KeyboardPage p;
  if (!(h.flags_a & QE_DESIGN_A_KEYBOARD_STYLE)) return p;
  const keyboard_style& k = h.keyboard_style;
  const int32_t set = k.set_flags;
  if (set & kWidthSet) p.width = percent(k.width_percent);
  if (set & kHeightSet) p.height = percent(k.height_percent);
  if (set & kFontHeightSet) p.font_height = k.font_height;
  if (set & kFontTypeSet) p.font_type = k.font_type;
  if (set & kFontColourSet) p.font_color = k.font_color;
  if (set & kKeyColourSet) p.key_color = k.key_color;
  if (set & kFunctionColourSet) p.function_key_color = k.function_key_color;
  if (set & kDcColourSet) p.dc_color = k.dc_color;
  return p;
}

std::string keyboard_command(const KeyboardPage& p) {
  std::string s = "QeKeyboard -test";
  if (p.width != 100) append(s, " -width=%ld%%", p.width);
  if (p.height != 100) append(s, " -height=%ld%%", p.height);
  if (p.font_color != -1) append(s, " -font_color=%ld", p.font_color);
  if (p.key_color != -1) append(s, " -color=%ld", p.key_color);
  if (p.function_key_color != -1) append(s, " -fkt_color=%ld", p.function_key_color);
  if (p.dc_color != -1) append(s, " -dc_color=%ld", p.dc_color);
  if (p.font_height != -1) append(s, " -fh=%ld", p.font_height);
  if (p.font_type != -1) append(s, " -ft=%ld", p.font_type);
  return s;
}

void store_keyboard_page(design_header& h, const KeyboardPage& p) {
  keyboard_style k{};
  k.width_percent = p.width == 100 ? -1 : p.width;
  k.height_percent = p.height == 100 ? -1 : p.height;
  k.font_type = p.font_type;
  k.font_height = p.font_height;
  k.font_color = p.font_color;
  k.key_color = p.key_color;
  k.function_key_color = p.function_key_color;
  k.dc_color = p.dc_color;
  int32_t set = 0;
  if (k.width_percent != -1) set |= kWidthSet;
  if (k.height_percent != -1) set |= kHeightSet;
  if (k.key_color != -1) set |= kKeyColourSet;
  if (k.font_color != -1) set |= kFontColourSet;
  if (k.font_type != -1) set |= kFontTypeSet;
  if (k.font_height != -1) set |= kFontHeightSet;
  if (k.function_key_color != -1) set |= kFunctionColourSet;
  if (k.dc_color != -1) set |= kDcColourSet;
  k.set_flags = set;
  if (set) {
    h.keyboard_style = k;
    h.flags_a |= QE_DESIGN_A_KEYBOARD_STYLE;
  } else {
    h.keyboard_style = keyboard_style{};
    h.flags_a &= ~QE_DESIGN_A_KEYBOARD_STYLE;
  }
}

FrameLook frame_look(int32_t kind, int32_t width) {
  const auto w = uint8_t(std::clamp<int32_t>(width, 0, 15));
  uint8_t base;
  switch (kind) {
    case -1: return {0xFF, false, -1};
    case 0: case 14: base = 0x80; break;
    case 4: case 16: base = 0x90; break;
    case 8: case 17: base = 0xA0; break;
    case 12: base = 0xB0; break;
    case 13: base = 0xC0; break;
    default: base = 0xD0; break;
  }
  return {uint8_t(base + w), kind == 14 || kind == 16 || kind == 17, kind == 14 ? 15 : -1};
}

}  // namespace qe::qedesign
