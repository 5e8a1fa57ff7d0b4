#include "server/vector/gbox/scale_marks.h"

#include <algorithm>
#include <cstring>

#include "library/files/dirs.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/scales.h"

namespace qe {

namespace {
bool ends_definition(const vector_element& e) {
  const int k = e.code & 0x3f;
  return k == 1 || k == 14 || k == 15 || k == 19 || k == 21;
}

// Bytes 0..2 of `word` as they stand, byte 3 in 4-degree steps.
effect_slot effect_from(uint32_t word, int32_t kind, int32_t colour, int32_t angle_unit) {
  effect_slot s{};
  s.kind = kind;
  s.word0 = int32_t(word & 0xff);
  s.transparency = int32_t(word >> 8 & 0xff);
  s.blur = int32_t(word >> 16 & 0xff);
  s.angle = int32_t(word >> 24) * angle_unit;
  s.colour = colour == 255 ? 0 : colour;
  return s;
}

void read_setting(const vector_element& e, const figure_style* vs, scale_mark& m) {
  const uint32_t v1 = uint32_t(e.value1), v2 = uint32_t(e.value2);
  switch (e.code) {
    case kVFont:
      m.label_colour = e.p1, m.label_tr = e.p2, m.label_align = e.p3;
      m.font_size = int32_t(v1 & 0xffff);
      if (vs->element_factors & 2) m.font_size = int32_t(m.font_size * vs->group_scale[1]);
      m.font = e.value2;
      if (v2 >= 0xffffff00u && v2 != 0xffffffffu) m.font = int32_t(v2 & 0xff);
      break;
    case kVLineAttr:
      m.outline_width = int32_t(v2 & 0xffff);
      m.mark_limit = std::max<int32_t>(int32_t(v2 >> 16), 1);
      m.label_limit = int32_t(v1 >> 16);
      m.outline_colour = e.p1;
      break;
    case kVWriteMode:
      m.mark_tr = int32_t(v1 >> 8 & 0xff);
      m.outline_tr = int32_t(v2 >> 8 & 0xff);
      break;
    case kVRotate:
      m.rotation_mode = e.p3 != 0;
      m.rotation_angle = e.value1;
      break;
    case kVShadow:
      if (m.flags & kMarkShadow) m.mark_shadow = effect_from(v1, 1, e.p1, 4000);
      if (m.flags & kMarkLabelShadow) m.label_shadow = effect_from(v2, 1, e.p3, 4000);
      break;
    case kVFaceEffect:
      if (m.flags & kMarkFace) m.mark_face = effect_from(v1, 3, 15, 4000);
      if (m.flags & kMarkLabelFace) m.label_face = effect_from(v2, 3, 15, 4000);
      break;
    default: break;
  }
}

void read_values(const vector_element& e, scale_definition& d) {
  // Small values are text ids, not texts.
  if (e.value1 >= -2000 && e.value1 <= 2000) return;
  const auto* text = static_cast<const qe_wchar*>(qe_vector_handle_ptr(e.value1));
  if (!text) return;
  d.decimals = std::min<int32_t>(e.p3, 127);
  const int first = qe_findstrW(1, text, u"FIRST="), last = qe_findstrW(1, text, u"LAST=");
  if (!first || !last) return;
  d.first = parse_scale_value(text + first - 1 + 6, &d.first_decimals, d.unit, d.raw_first);
  qe_wchar unit[100];
  d.last = parse_scale_value(text + last - 1 + 5, &d.last_decimals, unit, d.raw_last);
  d.has_values = true;
  if (d.step_mode) d.increment = (d.last - d.first) / (d.medium + 1) / (d.minor + 1);
}
}  // namespace

void read_scale_definition(const vector_element* scale, int32_t points, const figure_style* vs,
                           scale_definition* out) {
  scale_definition& d = *out;
  std::memset(&d, 0, sizeof d);
  int32_t current = -1;
  for (const vector_element* e = scale; e == scale || !ends_definition(*e); ++e) {
    if (e->code == kVScale) {
      const uint32_t v1 = uint32_t(e->value1);
      d.medium = int32_t(v1 >> 16 & 0xff);
      d.minor = d.medium ? int32_t(v1 >> 24) : 0;
      d.options = e->p3;
      d.step_mode = e->p2 != 0;
      // A count of 0 is one interval, as the points were made.
      d.total = d.step_mode ? points : std::max<int32_t>(v1 & 0xffff, 1) * (d.medium + 1) * (d.minor + 1);
    } else if (e->code == kVScaleMark) {
      current = std::min(current + 1, 2);
      d.mark_count = std::max(d.mark_count, current + 1);
      scale_mark& m = d.marks[current];
      m = scale_mark{};
      const uint32_t v1 = uint32_t(e->value1);
      m.flags = e->p2, m.kind = e->p3, m.colour = e->p1;
      m.width = int32_t(v1 & 0x3ff) * 256;
      m.width2 = int32_t(v1 >> 10 & 0x3ff) * 256;
      m.length = int32_t(v1 >> 20 & 0x3ff) * 256;
      m.offset = int16_t(e->value2 & 0xffff);
      m.label_offset = int16_t(uint32_t(e->value2) >> 16);
      m.mark_limit = 1;
      m.font = -1;
    } else if (e->code == kVTextW) {
      read_values(*e, d);
    } else if (current >= 0) {
      read_setting(*e, vs, d.marks[current]);
    }
  }
}

}  // namespace qe
