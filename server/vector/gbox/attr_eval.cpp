// Key frames: the value an attribute of a figure takes at the current position
// of its animation, and how those values reach the figure's style.
#include <algorithm>
#include <cstring>

#include "server/render/server_palette.h"
#include "server/vector/gbox/attr_eval.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/standin_raster.h"

namespace qe {
namespace {

enum AttrClass : uint8_t { kNumber, kColour, kTwoColours, kTwoBytes };

constexpr const char* kLabels[kAttrCount] = {
    "Color", "Color gradient", "Line color", "Line color gradient", "Line thickness", "Line style",
    "Line ending", "Width", "Height", "Rotation", "Rotation position X", "Rotation position Y",
    "Transparency", "Line transparency", "Font", "Text", "Text color", "Text transparency", "Alignment",
    "Shadow", "Horizontal position", "Vertical position", "Position angle", "Angle", "Polygon point X",
    "Polygon point Y", "Start angle", "Open angle", "Gradient color", "Line gradient color",
    "Text gradient color", "2nd transparency", "2nd line transparency", "2nd text transparency",
    "Text gradient color", "Shadow direction", "Shadow color", "Shadow transparency", "Shadow diffusion",
    "Shadow distance", "Face shadow direction", "Face shadow color", "Face shadow transparency",
    "Face shadow diffusion", "Face shadow distance", "Face effect contrast", "Face effect border",
    "First point x", "First point y", "Second point x", "Second point y", "",
};

AttrClass class_of_attr(int a) {
  switch (a) {
    case 0: case 2: case 16: case 28: case 29: case 30: case 36: case 41: return kColour;
    case 1: case 3: case 34: return kTwoColours;
    case 12: case 13: case 17: return kTwoBytes;
    default: return kNumber;
  }
}
// Attributes whose absent value is the caller's own.
bool absent_is_current(int a) { return a == 4 || a == 26 || a == 27 || (a >= 35 && a <= 46); }

int32_t absent_value(int a, const int32_t* p) {
  if (a == kAttrText) return kNoValue;
  if (p && a >= 4 && a <= 46) return absent_is_current(a) ? *p : 0;
  return 0;
}

bool is_key_frame(const vector_element& e, int attribute) {
  return e.code == kVAnimate && e.p1 == attribute && !(e.p3 & 0x80);
}

int32_t byte_of(int32_t v, int n) { return (static_cast<uint32_t>(v) >> (8 * n)) & 0xff; }

const gbox_anim_record* record_of(const gbox_rec* box, int32_t number) {
  for (int32_t i = 0; box->anim_records && i < box->anim_count; ++i)
    if (box->anim_records[i].s.anim_number == number) return &box->anim_records[i];
  return nullptr;
}

void touch_entry(gbox_rec* box, const gbox_anim_record* rec, figure_style* vs) {
  if (!vs || !vs->touched || rec->entry < 0 || rec->entry >= box->entry_count) return;
  gbox_name_entry* e = &box->entries[rec->entry];
  int32_t at = 0;
  while (at < vs->touched_count && vs->touched[at] != e) ++at;
  if (at == vs->touched_count) {
    if (at >= vs->touched_room) return;
    vs->touched[vs->touched_count++] = e;
  }
  if (e->flags & kEntryDrawn) vs->marked_entry = at;
}

// The key frames around the record's position T.
struct Frames {
  const vector_element* before = nullptr;
  const vector_element* after = nullptr;
  const gbox_anim_record* rec = nullptr;
  int32_t t = 0, span = 0, elapsed = 0;
};

bool find_frames(gbox_rec* box, int attribute, int32_t index, figure_style* vs, Frames& f) {
  int32_t count = 0;
  const vector_element* el = gbox_element_array(box, &count);
  const int32_t start = (attribute == kAttrPointX || attribute == kAttrPointY) ? index : (vs ? vs->current_element : index);
  if (!el || start < 0 || start >= count) return false;
  const vector_element* first = nullptr;
  int32_t i = start + 1;
  for (; i < count; ++i) {
    const vector_element& e = el[i];
    if (figure_boundary_table[kind_of(e)] || e.code == kVScale) break;
    if ((attribute == kAttrPointX || attribute == kAttrPointY) && kind_of(e) == kVLine) break;
    if (!is_key_frame(e, attribute)) continue;
    if (!f.rec) {
      f.rec = record_of(box, static_cast<int8_t>(e.p3));
      if (!f.rec) continue;
      f.t = f.rec->s.pos;
    }
    if (!first) first = &e;
    touch_entry(box, f.rec, vs);
    if (e.value2 < f.t) f.before = &e;
    if (!f.after && e.value2 >= f.t) f.after = &e;
  }
  if (!first) return false;
  if (!f.before) {
    for (const vector_element* e = first; e < el + i; ++e)
      if (is_key_frame(*e, attribute) && e->value2 == f.t) { f.before = e; break; }
  }
  if (!f.before && f.after && f.after != first) f.before = first;
  if (f.before && f.before == f.after) {
    const vector_element* next = f.after + 1;
    if (next < el + count && next->code == f.after->code && next->p1 == f.after->p1) {
      f.after = next;
      f.span = next->value2 - f.before->value2;
    } else {
      f.before = nullptr;
      f.span = f.after->value2;
    }
  } else if (f.after) {
    f.span = f.after->value2 - (f.before ? f.before->value2 : 0);
  }
  f.elapsed = f.before ? f.t - f.before->value2 : f.t;
  return true;
}

int32_t mix(int32_t from, int32_t to, int32_t span, int32_t elapsed) {
  return (from < 256 && to < 256) ? interpolate_colour(from, to, span, elapsed) : to;
}

int32_t number_value(const Frames& f, int attribute, int32_t* p) {
  if (attribute == kAttrText && f.rec->s.value_count >= 2) return f.rec->s.value;
  int32_t v = p ? *p : 0;
  if (f.before) {
    v = f.before->value1;
    if (f.after && f.span != 0)
      v = static_cast<int32_t>(f.before->value1 + static_cast<double>(f.after->value1 - f.before->value1) *
                                                       (f.t - f.before->value2) / f.span);
  } else if (f.after) {
    if (f.span == 0) v = f.after->value1;
    else if (f.t != 0 && f.after->value1 != 0)
      v = static_cast<int32_t>(static_cast<double>(f.t) * f.after->value1 / f.span);
  }
  if (p) *p = v;
  return v;
}

}  // namespace

const char* attr_label(int attribute) {
  return attribute >= 0 && attribute < kAttrCount ? kLabels[attribute] : "";
}

int32_t interpolate_colour(int32_t a, int32_t b, int32_t span, int32_t elapsed) {
  if (span == 0 || elapsed == 0) return a;
  const uint32_t ca = palette_entry(a), cb = palette_entry(b);
  uint32_t out = 0;
  for (int n = 0; n < 3; ++n) {  // blue, green, red
    const int32_t x = byte_of(static_cast<int32_t>(ca), n), y = byte_of(static_cast<int32_t>(cb), n);
    out |= (static_cast<uint32_t>(x + (y - x) * elapsed / span) & 0xff) << (8 * (n + 1));
  }
  return static_cast<int32_t>(out);
}

int32_t animated_attr_value(gbox_rec* box, int attribute, int32_t index, int32_t* p, int32_t* q, int32_t* r,
                            figure_style* vs) {
  if (!box || attribute < 0 || attribute > 63 || !(box->animated_attrs & (uint64_t{1} << attribute)))
    return absent_value(attribute, p);
  Frames f;
  if (!find_frames(box, attribute, index, vs, f)) return absent_value(attribute, p);
  const vector_element* b = f.before;
  const vector_element* a = f.after;
  switch (attribute < kAttrCount ? class_of_attr(attribute) : kNumber) {
    case kColour: {
      // Past the last frame the last one holds.
      const int32_t from = b ? byte_of(b->value1, 0) : (p ? *p : byte_of(a->value1, 0));
      const int32_t to = a ? byte_of(a->value1, 0) : from;
      if (p) *p = mix(from, to, f.span, f.elapsed);
      if (r && b) *r = byte_of(b->value1, 2);
      return 1;
    }
    case kTwoColours: {
      const int32_t f0 = b ? byte_of(b->value1, 0) : (p ? *p : 0), f1 = b ? byte_of(b->value1, 1) : (q ? *q : 0);
      const int32_t t0 = a ? byte_of(a->value1, 0) : f0, t1 = a ? byte_of(a->value1, 1) : f1;
      if (p) *p = mix(f0, t0, f.span, f.elapsed);
      if (q) *q = mix(f1, t1, f.span, f.elapsed);
      if (r && b) *r = byte_of(b->value1, 2);
      return 1;
    }
    case kTwoBytes: {
      int32_t s[3] = {p ? *p : 0, q ? *q : 0, r ? *r : 0};
      if (b) for (int n = 0; n < 3; ++n) s[n] = byte_of(b->value1, n);
      int32_t v0 = s[0], v1 = s[1];
      if (a && f.span != 0) {
        v0 = s[0] + (byte_of(a->value1, 0) - s[0]) * f.elapsed / f.span;
        v1 = s[1] + (byte_of(a->value1, 1) - s[1]) * f.elapsed / f.span;
      } else if (a && a->value2 == f.t) {
        v0 = byte_of(a->value1, 0), v1 = byte_of(a->value1, 1);
      }
      if (p) *p = v0;
      if (q) *q = v1;
      if (r) *r = s[2];
      return 1;
    }
    default: return number_value(f, attribute, p);
  }
}

bool animated_offset(gbox_rec* box, int32_t index, int32_t* dx, int32_t* dy, bool with_points, figure_style* vs) {
  const auto on = [&](int a) { return box && (box->animated_attrs & (uint64_t{1} << a)); };
  int32_t x = on(kAttrHorizontal) ? animated_attr_value(box, kAttrHorizontal, index, nullptr, nullptr, nullptr, vs) : 0;
  int32_t y = on(kAttrVertical) ? animated_attr_value(box, kAttrVertical, index, nullptr, nullptr, nullptr, vs) : 0;
  if (with_points) {
    if (on(kAttrPointX)) x += animated_attr_value(box, kAttrPointX, index, nullptr, nullptr, nullptr, vs);
    if (on(kAttrPointY)) y += animated_attr_value(box, kAttrPointY, index, nullptr, nullptr, nullptr, vs);
  }
  const int32_t angle = on(kAttrPositionAngle)
                            ? animated_attr_value(box, kAttrPositionAngle, index, nullptr, nullptr, nullptr, vs)
                            : 0;
  // The added billion turns about the given centre rather than reading an element's.
  if (angle > 0) qe_vector_rotate(0, 0, angle + 1000000000, &x, &y);
  else if (angle < 0) qe_vector_rotate(0, 0, angle - 1000000000, &x, &y);
  if (dx) *dx = x;
  if (dy) *dy = y;
  return x != 0 || y != 0;
}

int32_t eval_g_elements(gbox_rec* box, int32_t index, figure_style* vs) {
  if (!box || !vs) return 0;
  const auto v = [&](int a, int32_t* p, int32_t* q = nullptr, int32_t* r = nullptr) {
    return animated_attr_value(box, a, index, p, q, r, vs);
  };
  int32_t last = 0;
  const bool filled = vs->flags & kStyleFill;
  if (filled) last = v(kAttrColor, &vs->fill.index);
  if (filled) last = v(kAttrColorGradient, &vs->fill.index, &vs->fill.spare0, &vs->fill.spare1);
  last = v(kAttrLineColor, &vs->pen.index);
  last = v(kAttrLineColorGradient, &vs->pen.index, &vs->pen.spare0, &vs->pen.spare1);
  if (filled) last = v(kAttrTransparency, &vs->fill_tr[0], &vs->fill_tr[1], &vs->fill_tr[2]);
  last = v(kAttrLineTransparency, &vs->pen_tr[0], &vs->pen_tr[1], &vs->pen_tr[2]);
  if (vs->flags & kStyleOutline) {
    int32_t width = -1;
    last = v(kAttrLineThickness, &width);
    if (width >= 0) {
      const int32_t den = vs->zoom_x_den ? vs->zoom_x_den : 1;
      vs->pen_width = (vs->flags & kStyleStretch) ? width * 256
                                                  : static_cast<int32_t>(int64_t{width} * vs->zoom_x_num / den);
    }
  }
  if (vs->flags & kStyleShadow) {
    effect_slot& s = vs->effects[0];
    last = v(kAttrShadowDirection, &s.angle);
    last = v(kAttrShadowColor, &s.colour);
    last = v(kAttrShadowDiffusion, &s.blur);
    last = v(kAttrShadowDistance, &s.distance);
    last = v(kAttrShadowTransparency, &s.transparency);
  }
  if (vs->flags & kStyleFace) {
    effect_slot& s = vs->effects[1];
    if (s.kind == 2) {
      last = v(kAttrFaceDirection, &s.angle);
      last = v(kAttrFaceColor, &s.colour);
      last = v(kAttrFaceDiffusion, &s.blur);
      last = v(kAttrFaceDistance, &s.distance);
      last = v(kAttrFaceTransparency, &s.transparency);
    } else if (s.kind == 3) {
      last = v(kAttrFaceDirection, &s.angle);
      last = v(kAttrFaceColourValue, &s.colour, &s.colour_word);
      last = v(kAttrFaceBorder, &s.distance);
      last = v(kAttrFaceDistance, &s.distance);
      last = v(kAttrFaceContrast, &s.transparency);
    } else if (s.kind == 4) {
      last = v(kAttrFaceContrast, &s.transparency);
      last = v(kAttrFaceBorder, &s.blur);
    }
  }
  return last;
}

}  // namespace qe
