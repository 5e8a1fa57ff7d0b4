#include "editors/treeed/treeed_geometry.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace qe::treeed {

int32_t snap(int32_t v, int32_t grid) {
  int64_t g = grid < 1 ? 1 : grid;
  int64_t h = (g - 1) / 2;
  // 64-bit so that coordinates near the int32 limits do not wrap.
  int64_t r = v >= 0 ? g * ((v + h) / g) : g * ((v - h) / g);
  if (r > INT32_MAX) r -= g;
  if (r < INT32_MIN) r += g;
  return static_cast<int32_t>(r);
}

void auto_size(Object& o, int chars, int char_width, int char_height, bool etext) {
  o.x -= 4;
  o.y -= 4;
  o.width = (chars + 2) * char_width;
  o.height = char_height + 8;
  o.attr &= ~0x2u;
  if (etext) {
    if (o.height < 16) o.height = 16;
    o.design = 12;
  }
}

int dialog_case(int typ, bool single_object) {
  static constexpr int8_t kCase[37] = {
      0, 1, 2, 3, 14, 2, 4, 3, 3, 2,      // 0..9
      2, 14, 14, 14, 2, 5, 6, 2, 2, 2,    // 10..19
      7, 8, 9, 10, 0, 10, 11, 9, 9, 9,    // 20..29
      9, 14, 4, 12, 3, 3, 13};            // 30..36
  if (typ < 0 || typ > 36) return 14;
  int c = kCase[typ];
  return c == 6 && !single_object ? 14 : c;
}

int element_of_event(int code) {
  switch (code) {
    case -19: return 0x2000;
    case -18: return 0x10;
    case -16: case -12: case -11: return 0xE00;
    case -15: case -14: case -13: return 0x1C0;
    case -10: return 0x20;
    case -9: return 0x4;
    case -8: return 0x2;
    default: return 0;
  }
}

namespace {

bool one_of(int typ, std::initializer_list<int> types) {
  for (int t : types)
    if (t == typ) return true;
  return false;
}

// Marks, selection and the edit-mode bit are the server's, not the edit's.
Object cleared(const Object& o) {
  Object c = o;
  c.attr &= ~0xC0000000u;
  c.stat &= ~0x10;
  c.handle &= ~0x400u;
  return c;
}

}  // namespace

bool object_differs(const Object& a0, const Object& b0) {
  Object a = cleared(a0), b = cleared(b0);
  const auto* pa = reinterpret_cast<const unsigned char*>(&a);
  const auto* pb = reinterpret_cast<const unsigned char*>(&b);
  if (std::memcmp(pa, pb, 14) != 0) return true;
  int t = a.typ;
  if (one_of(t, {2, 5, 9, 10, 13, 14, 17, 18, 19, 22, 27, 28, 29}) && a.position != b.position) return true;
  if (t == 15 || t == 16) return false;
  if (t == 13) {
    if (a.design != b.design || a.width != b.width || a.height != b.height) return true;
    if (!(a.attr & 0x202) && (a.x != b.x || a.y != b.y)) return true;
  } else if (std::memcmp(pa + 15, pb + 15, 17) != 0) {
    return true;
  }
  if (t != 32 && a.elements != b.elements) return true;
  if (a.color != b.color || a.font_height != b.font_height || a.font_type != b.font_type ||
      a.font_fcolor != b.font_fcolor || a.active_color != b.active_color || a.event_mode != b.event_mode)
    return true;
  if (one_of(t, {6, 13, 16, 21, 32})) return false;
  return a.refer_to_obj != b.refer_to_obj || a.refer_to_nr != b.refer_to_nr ||
         std::memcmp(a.ext_data, b.ext_data, sizeof a.ext_data) != 0;
}

}  // namespace qe::treeed
