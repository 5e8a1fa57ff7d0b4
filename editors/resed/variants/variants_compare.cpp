// Whether two object descriptions, one of the master and one of a variant,
// differ in anything a translation must not change.
#include <cstddef>
#include <cstring>

#include "editors/resed/variants/variants.h"

namespace qe::resed {
namespace {

constexpr int16_t kWindow = 13, kEnd = 12, kMainMenu = 15, kSubMenu = 16, kIconList = 32;
constexpr uint32_t kFixedPlace = 0x200, kCentred = 0x2;

// What a variant may change without differing: the editor's own bits.
Object prepared(const Object& o) {
  Object p = o;
  if (p.typ == kWindow && p.text == -1 && (p.elements & 0x2016) == 0x10) p.elements = int16_t(p.elements & ~0x10);
  p.ext = 0;
  p.attr &= 0x3FFFFFFFu;
  return p;
}

bool same_bytes(const Object& a, const Object& b, size_t offset, size_t length) {
  return std::memcmp(reinterpret_cast<const char*>(&a) + offset, reinterpret_cast<const char*>(&b) + offset,
                     length) == 0;
}

bool same_step(int16_t a, int16_t b) { return a == b || (a <= 0 && b <= 0); }

bool with_position(int16_t t) {
  return t == 2 || t == 5 || t == 9 || t == 10 || (t >= 13 && t <= 19) || t == 22 || (t >= 27 && t <= 31);
}

bool same_geometry(const Object& a, const Object& b) {
  if (a.typ == kWindow) {
    const bool placed = (a.attr & (kFixedPlace | kCentred)) == 0;
    return a.design == b.design && (!placed || (a.x == b.x && a.y == b.y)) && a.width == b.width &&
           a.height == b.height;
  }
  if (a.typ == kMainMenu || a.typ == kSubMenu) return true;
  return same_bytes(a, b, offsetof(Object, design), 17);
}

bool same_looks(const Object& a, const Object& b) {
  return (a.typ == kIconList || a.elements == b.elements) && a.color == b.color && a.font_height == b.font_height &&
         a.font_type == b.font_type && a.font_fcolor == b.font_fcolor && a.active_color == b.active_color &&
         a.event_mode == b.event_mode;
}

bool same_values(const Object& a, const Object& b) {
  switch (a.typ) {
    case 6: case 21: case 32: case 36: return true;
    case kWindow:
      return same_bytes(a, b, offsetof(Object, v_length), 14) && same_step(a.h_step, b.h_step) &&
             a.refer_to_nr == b.refer_to_nr && a.refer_to_obj == b.refer_to_obj;
    default:
      return a.v_length == b.v_length && a.v_pos == b.v_pos && same_step(a.v_step, b.v_step) &&
             a.h_length == b.h_length && a.h_pos == b.h_pos && same_step(a.h_step, b.h_step) &&
             same_bytes(a, b, offsetof(Object, refer_to_obj), 16);
  }
}

}  // namespace

int objects_differ(bool dialog, const Object& master, const Object& variant) {
  const Object a = prepared(master), b = prepared(variant);
  if (a.typ != b.typ || a.name != b.name || a.attr != b.attr || a.handle != b.handle || a.stat != b.stat) return 1;
  if (with_position(a.typ) && (a.position != b.position || a.group != b.group)) return 1;
  // A dialog's layout follows its texts: each language may size it anew.
  if (!dialog && !same_geometry(a, b)) return 1;
  if (a.typ != kMainMenu && a.typ != kSubMenu && (!same_looks(a, b) || !same_values(a, b))) return 1;
  if (a.typ != kWindow && a.typ != kEnd && (a.help == -1) != (b.help == -1)) return 1;
  return 0;
}

}  // namespace qe::resed
