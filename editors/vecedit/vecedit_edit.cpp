#include "editors/vecedit/vecedit_edit.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "editors/vecedit/vecedit_figures.h"
#include "editors/vecedit/vecedit_geometry.h"
#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_panels.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_scale.h"
#include "editors/vecedit/vecedit_send.h"
#include "editors/vecedit/vecedit_undo.h"
#include "library/Sarvint9.h"
#include "library/core/heap.h"

namespace qe::vecedit {
namespace {

int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int g_pointer_mode = kPointerNone;

int kind_at(const vecedit_state& s, int i) { return kind_of(s.elements[i]); }

bool one_point_kind(int k) {
  return k == kPos || k == kLine || k == kArrow || k == kArrow2 || k == kPosPolyline || k == kPosPolygon;
}
bool two_point_kind(int k) {
  return k == kRect || k == kFrect || k == kEllipse || k == kFellipse || k == kEllipseArc || k == kEllipsePie ||
         k == kTextBox || k == kBitmapBox;
}
bool filled_box_kind(int k) {
  return k == kFrect || k == kFellipse || k == kEllipsePie || k == kTextBox || k == kBitmapBox;
}
// Kinds whose points the rubber band tests.
bool banded_kind(int k) {
  return k == kLine || k == kRect || k == kFrect || k == kEllipse || k == kFellipse || k == kEllipseArc ||
         k == kEllipsePie || k == kPosPolyline || k == kTextBox || k == kPosPolygon || k == kBitmapBox;
}
// Kinds the rubber band marks; a click marks arrows as well.
bool banded_drawable(int k) {
  return k == kLine || k == kRect || k == kFrect || k == kEllipse || k == kFellipse || k == kEllipseArc ||
         k == kEllipsePie || k == kTextBox || k == kBitmapBox;
}
bool clicked_drawable(int k) { return banded_drawable(k) || k == kArrow || k == kArrow2; }

int figure_end_of(const vecedit_state& s, int start) {
  int i = start + 1;
  while (i < s.count && !is_figure_starter(kind_at(s, i)) && kind_at(s, i) != kGroupEnd) ++i;
  return i;
}

void mark(vector_element& e, bool toggle) {
  if (toggle) e.code ^= kMarked;
  else e.code |= kMarked;
}

void move_point(vector_element& e, int64_t dx, int64_t dy) {
  e.value1 = clamp32(e.value1 + dx);
  e.value2 = clamp32(e.value2 + dy);
}

bool in_rect(const Box& r, int x, int y) { return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2; }

// ---- Operation 3 ----
void set_geometry(vecedit_state& s, int op) {
  const int e = s.current;
  if (e < 0 || e >= s.count) return;
  const int kind = kind_at(s, e);
  if (one_point_kind(kind)) {
    if (g_pointer_mode != kPointerMove) {
      s.elements[e].value1 = s.drag_x1;
      s.elements[e].value2 = s.drag_y1;
    } else {
      const int64_t dx = int64_t{s.elements[e].value1} - s.drag_x1, dy = int64_t{s.elements[e].value2} - s.drag_y1;
      // Each selected figure moves once: its start, then its marked elements.
      for (int i = 0; i < s.count;) {
        if (!is_figure_starter(kind_at(s, i)) && i != 0) {
          ++i;
          continue;
        }
        const int end = figure_end_of(s, i);
        bool any = false;
        for (int j = i; j < end; ++j) any = any || (s.elements[j].code & kMarked);
        if (any) {
          move_point(s.elements[i], -dx, -dy);
          for (int j = i + 1; j < end; ++j)
            if (s.elements[j].code & kMarked) move_point(s.elements[j], -dx, -dy);
        }
        i = std::max(end, i + 1);
      }
    }
  } else if (two_point_kind(kind)) {
    const int start = figure_start(s, e);
    s.elements[start].value1 = s.drag_x1;
    s.elements[start].value2 = s.drag_y1;
    s.elements[e].value1 = s.drag_x2;
    s.elements[e].value2 = s.drag_y2;
  }
  if (!(op & kEditNoSend)) vecedit_send_elements(s, 0);
}

// ---- Operation 2 ----
vector_element blank(int kind) {
  vector_element e{};
  e.code = static_cast<uint8_t>(kind);
  return e;
}

// Index behind the start and the ANIMATE, NAME and SURROUNDING_BOX after it.
int behind_start_block(const vecedit_state& s, int start) {
  int at = start + 1;
  while (at < s.count && (kind_at(s, at) == kAnimate || kind_at(s, at) == kName || kind_at(s, at) == kSurroundingBox))
    ++at;
  return at;
}

// The centre a new ROTATE_POS of the figure at start gets; relative flag out.
void rotation_centre(vecedit_state& s, int start, int32_t* cx, int32_t* cy, bool* relative) {
  const int g = group_start_of(s, start);
  const int box = g >= 0 ? surrounding_box_of(s, g) : -1;
  *relative = false;
  if (box < 0) {
    const int end = kind_at(s, start) == kGroupStart ? group_end_of(s, start) : -1;
    if (end >= 0) {
      *cx = clamp32((std::llabs(int64_t{s.elements[end].value1} - s.elements[start].value1) + 1) / 2);
      *cy = clamp32((std::llabs(int64_t{s.elements[end].value2} - s.elements[start].value2) + 1) / 2);
    } else {
      Box b{};
      bounding_box(s, start, b, 0);
      *cx = clamp32((int64_t{b.x1} + b.x2) / 2);
      *cy = clamp32((int64_t{b.y1} + b.y2) / 2);
    }
    return;
  }
  *relative = true;
  if (s.current >= 0 && s.current < s.count && kind_at(s, s.current) == kGroupStart) {
    *cx = s.elements[box].value1 / 2;
    *cy = s.elements[box].value2 / 2;
    return;
  }
  const int cur = s.current >= 0 && s.current < s.count ? figure_start(s, s.current) : start;
  int64_t sx = s.elements[cur].value1, sy = s.elements[cur].value2, n = 1;
  for (int i = cur + 1, end = figure_end_of(s, cur); i < end; ++i)
    if (is_point_shape(kind_at(s, i))) sx += s.elements[i].value1, sy += s.elements[i].value2, ++n;
  *cx = clamp32(sx / n);
  *cy = clamp32(sy / n);
}

// Returns the elements inserted.
int ensure_rotation(vecedit_state& s, int start) {
  int rotate = -1, centre = -1;
  for (int i = start + 1; i < s.count; ++i) {
    const int k = kind_at(s, i);
    if (is_figure_starter(k) || k == kScale) break;
    if (k == kRotate && rotate < 0) rotate = i;
    if (k == kRotatePos && centre < 0) centre = i;
  }
  if (rotate >= 0 && centre >= 0) return 0;
  vector_element add[2];
  int n = 0;
  if (rotate < 0) add[n++] = blank(kRotate);
  if (centre < 0) {
    bool relative = false;
    rotation_centre(s, start, &s.rotation_x, &s.rotation_y, &relative);
    vector_element c = blank(kRotatePos);
    c.value1 = s.rotation_x, c.value2 = s.rotation_y;
    if (relative) c.p2 = kRelative;
    add[n++] = c;
  }
  // ROTATE first: a lone ROTATE goes in front of the ROTATE_POS there.
  int at = behind_start_block(s, start);
  if (rotate < 0 && centre >= 0) at = std::min(at, centre);
  if (rotate >= 0 && centre < 0) at = std::max(at, rotate + 1);
  return vecedit_insert_elements(s, at, add, n) ? n : 0;
}

int ensure_fill_attr(vecedit_state& s, int start) {
  int last_attr = -1;
  for (int i = start + 1; i < s.count && i <= start + 9; ++i) {
    const int k = kind_at(s, i);
    if (is_point_shape(k) || is_figure_starter(k) || k == kGroupEnd) break;
    if (k == kFillAttr) return 0;
    if (k == kLineAttr || k == kWriteMode) last_attr = i;
  }
  const vector_element f = blank(kFillAttr);
  return vecedit_insert_elements(s, last_attr >= 0 ? last_attr + 1 : start + 1, &f, 1) ? 1 : 0;
}

// SHADOW or FACE_EFFECT; the change in elements (+1, -1 or 0).
int ensure_effect(vecedit_state& s, int start, int kind, int mode) {
  int last_attr = -1, found = -1;
  for (int i = start + 1; i < s.count && i <= start + 9; ++i) {
    const int k = kind_at(s, i);
    if (is_point_shape(k) || is_figure_starter(k) || k == kGroupEnd || k == kScale) break;
    if (k == kind) {
      found = i;
      break;
    }
    if (k == kLineAttr || k == kWriteMode || k == kFillAttr) last_attr = i;
  }
  if (found >= 0) {
    if (mode != 0) return 0;
    vecedit_remove_elements(s, found, 1);
    return -1;
  }
  if (mode == 0) return 0;
  const vector_element e = kind == kShadow ? make_shadow(s) : make_face_effect(s);
  return vecedit_insert_elements(s, last_attr >= 0 ? last_attr + 1 : start + 1, &e, 1) ? 1 : 0;
}

// The first LINEATTR among the ten elements behind the start, before a LINE.
int polygon_line_attr(const vecedit_state& s, int start) {
  for (int i = start + 1; i < s.count && i <= start + 10; ++i) {
    const int k = kind_at(s, i);
    if (k == kLine || is_figure_starter(k) || k == kGroupEnd) break;
    if (k == kLineAttr) return i;
  }
  return -1;
}

bool colour_in_range(int c) { return c >= 0 && c < 254; }

void polyline_fill(vecedit_state& s, int start) {
  vector_element& st = s.elements[start];
  const int attr = polygon_line_attr(s, start);
  if (kind_of(st) == kPosPolyline && colour_in_range(s.fill_colour)) {
    st.code = kPosPolygon;
    if (attr >= 0) {
      s.elements[attr].p2 |= kOutlineColour;
      s.elements[attr].p3 = st.p1;
    }
    s.line_colour = st.p1;
  } else if (kind_of(st) == kPosPolygon && !colour_in_range(s.fill_colour)) {
    st.code = kPosPolyline;
    if (attr >= 0) {
      st.p1 = s.elements[attr].p3;
      s.line_colour = s.elements[attr].p3;
    }
  }
}

void start_colours(vecedit_state& s, int start, uint32_t mask) {
  vector_element& st = s.elements[start];
  if (kind_of(st) == kPosPolyline && (mask & 0x20000)) st.p1 = static_cast<uint8_t>(s.line_colour);
  if (kind_of(st) == kPosPolygon) {
    if (mask & 0x10000) st.p1 = static_cast<uint8_t>(s.fill_colour);
    const int attr = polygon_line_attr(s, start);
    if ((mask & 0x20000) && attr >= 0) {
      vector_element& a = s.elements[attr];
      if (colour_in_range(s.line_colour)) {
        a.p2 |= kOutlineColour;
        a.p3 = static_cast<uint8_t>(s.line_colour);
      } else {
        a.p2 = 0;
        a.p3 = 0;
      }
    }
  }
}

int32_t with_flag_bit(int32_t thickness, int32_t flag) {
  return static_cast<int32_t>((static_cast<uint32_t>(thickness) & 0x7fffffffu) | (flag ? 0x80000000u : 0u));
}

void write_element(vecedit_state& s, vector_element& e, int figure_kind, uint32_t mask) {
  int k = kind_of(e);
  if (mask & 0x10000) {
    static constexpr int kPairs[][2] = {{kRect, kFrect}, {kEllipse, kFellipse}, {kEllipseArc, kEllipsePie}};
    for (const auto& [outline, filled] : kPairs) {
      if (k == outline && colour_in_range(s.fill_colour)) {
        e.code = static_cast<uint8_t>(filled | kMarked);
        e.p2 |= kOutlineColour;
        e.p3 = e.p1;
        k = filled;
        break;
      }
      if (k == filled && s.fill_colour >= 254) {
        e.code = static_cast<uint8_t>(outline | kMarked);
        if (e.p2 & kOutlineColour) e.p1 = e.p3;
        e.p2 = 0;
        e.p3 = 0;
        k = outline;
        break;
      }
    }
  }
  switch (k) {
    case kLine: case kRect: case kEllipse: case kEllipseArc:
      if (mask & 0x20000) e.p1 = static_cast<uint8_t>(s.line_colour);
      break;
    case kFrect: case kFellipse: case kEllipsePie: case kTextBox: case kBitmapBox:
      if (mask & 0x20000) {
        if (colour_in_range(s.line_colour)) {
          e.p2 |= kOutlineColour;
          e.p3 = static_cast<uint8_t>(s.line_colour);
        } else {
          e.p2 &= static_cast<uint8_t>(~kOutlineColour);
          e.p3 = 0;
        }
      }
      if (mask & 0x10000) {
        e.p1 = static_cast<uint8_t>(s.fill_colour);
        if (!colour_in_range(s.fill_colour) && (k == kFrect || k == kFellipse || k == kEllipsePie)) {
          const int outline = k == kFrect ? kRect : k == kFellipse ? kEllipse : kEllipseArc;
          e.code = static_cast<uint8_t>(outline | (e.code & kMarked));
          e.p1 = static_cast<uint8_t>(s.line_colour);
        }
      }
      break;
    case kLineAttr:
      if (mask & 0x800000) e.value2 = with_flag_bit(s.line_thickness, s.line_thickness_flag);
      if (mask & 0x400000) e.value1 = s.line_style;
      break;
    case kWriteMode:
      if (mask & 0x80000) {
        if (figure_kind == kLine || figure_kind == kEllipse || figure_kind == kEllipseArc ||
            figure_kind == kPosPolyline) {
          e.value1 = static_cast<int32_t>(pack_colour(s.gradient2));
        } else {
          e.value1 = static_cast<int32_t>(pack_colour(s.gradient1));
          e.value2 = static_cast<int32_t>(pack_colour(s.gradient2));
        }
      }
      break;
    case kFont:
      if (mask & 0x8000000) e.value2 = (e.value2 & 7) | (s.font_style & 0xf8);
      if (mask & 0x10000000) {
        e.value1 = s.font_value;
        e.p2 = static_cast<uint8_t>((e.p2 & 0x7f) | (s.font_flag ? 0x80 : 0));
      }
      if (mask & 0x20000000) e.value2 = (e.value2 & ~2) | (s.font_style & 2);
      if (mask & 0x40000000) e.value2 = (e.value2 & ~4) | (s.font_style & 4);
      break;
    case kAngle:
      if (mask & 0x100000) e.value1 = s.start_angle;
      if (mask & 0x200000) e.value2 = s.open_angle;
      if (mask & 0x300000) e.p2 = static_cast<uint8_t>(s.angle_kind == 130 ? (e.p2 | kCurve) : (e.p2 & ~kCurve));
      break;
    case kTextW:
      if ((mask & 0x1000000) && s.text_colour < 254) e.p1 = static_cast<uint8_t>(s.text_colour);
      if (mask & 0x4000000) {
        payload_release(e.value1);
        e.value1 = s.text ? payload_textw(s.text) : 0;
      }
      if (mask & 0x80000000u) e.value2 = s.text_align;
      break;
    case kTextWriteMode:
      if (mask & 0x40000) e.value1 = static_cast<int32_t>(pack_colour(s.text_gradient_packed));
      break;
    case kFillAttr:
      if (mask & 0x2000000) {
        e.value1 = s.fill_gradient;
        e.value2 = s.line_gradient;
        e.p1 = static_cast<uint8_t>(s.fill_gradient_colour);
        e.p3 = static_cast<uint8_t>(s.line_gradient_colour);
      }
      break;
    case kShadow:
      if (mask & 0x1000) {
        const vector_element m = make_shadow(s);
        e.p1 = m.p1, e.p2 = m.p2, e.value1 = m.value1, e.value2 = m.value2;
      }
      break;
    case kFaceEffect:
      if (mask & 0x800) {
        const vector_element m = make_face_effect(s);
        e.p1 = m.p1, e.p2 = m.p2, e.p3 = m.p3, e.value1 = m.value1, e.value2 = m.value2;
      }
      break;
    case kRotate:
      if (mask & 0x8000) e.value1 = s.rotation;
      break;
    case kRotatePos:
      if (mask & 0x4000) e.value1 = s.rotation_x, e.value2 = s.rotation_y;
      break;
    default:
      break;
  }
}

void apply_settings(vecedit_state& s, int op, uint32_t mask) {
  if (mask == 0) mask = 0xffffffffu;
  int limit = s.count - ((mask & 0x8000) ? 0 : s.construction_count);
  for (int i = 0; i < std::min(limit, s.count); ++i) {
    if (!is_figure_starter(kind_at(s, i)) || !vecedit_is_marked(s, i)) continue;
    const int before = s.count;
    if (mask & 0x8000) ensure_rotation(s, i);
    if (mask & 0x2000000) ensure_fill_attr(s, i);
    if (mask & 0x1000) ensure_effect(s, i, kShadow, s.shadow_mode);
    if (mask & 0x800) ensure_effect(s, i, kFaceEffect, s.face_mode);
    limit += s.count - before;
    if (mask & 0x10000) polyline_fill(s, i);
    start_colours(s, i, mask);
    const int figure_kind = figure_type(s, i);
    const int end = figure_end_of(s, i);
    for (int j = i + 1; j < end; ++j) {
      if (kind_at(s, j) == kScale) break;
      write_element(s, s.elements[j], figure_kind, mask);
    }
  }
  if (!(op & kEditNoSend)) vecedit_send_elements(s, 0x100);
}

// ---- Operations 0, 1 and 5 ----
bool in_group_edit() { return group_edit().on; }

bool figure_inside(const vecedit_state& s, const vector_element* t, int start, int end, const Box& r) {
  int x = t[start].value1, y = t[start].value2;
  rotate_by_figure(t, s.count, start, &x, &y);
  if (!in_rect(r, x, y)) return false;
  for (int j = start; j < end; ++j) {
    const int k = kind_of(t[j]);
    if (!banded_kind(k)) continue;
    int px = t[j].value1, py = t[j].value2;
    rotate_by_figure(t, s.count, start, &px, &py);
    if (!in_rect(r, px, py)) return false;
    if (two_point_kind(k)) {
      int ax = t[start].value1, ay = t[j].value2, bx = t[j].value1, by = t[start].value2;
      rotate_by_figure(t, s.count, start, &ax, &ay);
      rotate_by_figure(t, s.count, start, &bx, &by);
      if (!in_rect(r, ax, ay) || !in_rect(r, bx, by)) return false;
    }
  }
  return true;
}

bool rubber_band(vecedit_state& s, bool toggle) {
  Box r{s.drag_x1, s.drag_y1, s.drag_x2, s.drag_y2};
  normalize_rect(r);
  std::vector<vector_element> t(s.elements, s.elements + s.count);
  vecedit_apply_group_transforms(t.data(), s.count);
  const bool edit = in_group_edit();
  const int limit = s.snapshot && s.snapshot_count < s.count ? s.snapshot_count : s.count;
  bool changed = false;
  for (int i = 0; i < limit; ++i) {
    const int k = kind_at(s, i);
    if (!is_figure_starter(k)) continue;
    if (k == kGroupStart && !edit) {
      const int end = group_end_of(s, i);
      if (end < 0) continue;
      int pts[4][2] = {{t[i].value1, t[i].value2}, {t[end].value1, t[end].value2},
                       {t[i].value1, t[end].value2}, {t[end].value1, t[i].value2}};
      bool inside = true;
      for (auto& p : pts) {
        rotate_by_figure(t.data(), s.count, i, &p[0], &p[1]);
        inside = inside && in_rect(r, p[0], p[1]);
      }
      if (inside) {
        mark(s.elements[i], toggle);
        for (int j = i + 1; j <= end; ++j) s.elements[j].code &= static_cast<uint8_t>(~kMarked);
        changed = true;
      }
      i = end;
      continue;
    }
    if (k == kGroupStart) continue;
    if (!edit && group_start_of(s, i) >= 0) continue;
    const int end = figure_end_of(s, i);
    if (!figure_inside(s, t.data(), i, end, r)) continue;
    for (int j = i + 1; j < end; ++j)
      if (banded_drawable(kind_at(s, j))) mark(s.elements[j], toggle);
    changed = true;
  }
  return changed;
}

bool select_current(vecedit_state& s, bool toggle) {
  const int c = s.current;
  if (c < 0 || c >= s.count) return false;
  const int start = kind_at(s, c) == kGroupStart ? c : figure_start(s, c);
  if (kind_at(s, start) == kGroupStart) {
    const uint8_t was = s.elements[start].code;
    mark(s.elements[start], toggle);
    return was != s.elements[start].code;
  }
  bool changed = false;
  for (int j = start + 1, end = figure_end_of(s, start); j < end; ++j)
    if (clicked_drawable(kind_at(s, j))) {
      const uint8_t was = s.elements[j].code;
      mark(s.elements[j], toggle);
      changed = changed || was != s.elements[j].code;
    }
  return changed;
}

void selection(vecedit_state& s, int op) {
  const int operation = op & 0xff;
  const int keys = vecedit_event_keys();
  const bool use_keys = operation == kEditSelect || operation == kEditRubberBand;
  const bool add = use_keys && (keys & kShiftKeys), toggle = use_keys && (keys & kCtrlKeys);
  bool changed = false;
  if ((add || toggle) && operation == kEditRubberBand && s.snapshot) {
    const int n = std::min(s.snapshot_count, s.count);
    if (n > 0 && std::memcmp(s.elements, s.snapshot, static_cast<size_t>(n) * sizeof(vector_element)) != 0) {
      std::memcpy(s.elements, s.snapshot, static_cast<size_t>(n) * sizeof(vector_element));
      changed = true;
    }
  }
  if (!add && !toggle) {
    for (int i = 0; i < s.count; ++i)
      if (s.elements[i].code & kMarked) {
        s.elements[i].code &= static_cast<uint8_t>(~kMarked);
        changed = true;
      }
    if (s.construction_count > 0) {
      s.count = std::max(0, s.count - s.construction_count);
      s.construction_count = 0;
    }
  }
  if (s.current < 0 && operation == kEditRubberBand) {
    changed = rubber_band(s, toggle) || changed;
  } else if (s.current >= 0 && (operation == kEditSelect || operation == kEditRubberBand)) {
    changed = select_current(s, toggle) || changed;
  }
  if (operation == kEditSelect) {
    g_pointer_mode = kPointerMove;
    s.tool = kPointerMove;
  }
  if (!changed && !(op & kEditAlwaysSend)) return;
  if (!(op & kEditNoSend)) vecedit_send_elements(s, (op & kEditSendFlag) | (vecedit_editor_mode() == 2 ? 0x200 : 0));
}

int colour_read(int byte) { return byte == 255 ? -1 : byte; }

}  // namespace

int* panel_of_entry() {
  static int panels[14] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  return panels;
}

void vecedit_set_pointer_mode(int mode) { g_pointer_mode = mode; }
int vecedit_pointer_mode() { return g_pointer_mode; }
int& vecedit_event_keys() {
  static int keys = 0;
  return keys;
}

void rotate_by_figure(const vector_element* e, int n, int start, int* x, int* y) {
  if (!e || start < 0 || start >= n) return;
  int rotate = -1, centre = -1;
  for (int i = start + 1; i < n && i <= start + 10; ++i) {
    const int k = kind_of(e[i]);
    if (is_figure_starter(k) || k == kGroupEnd) break;
    if (k == kRotate && rotate < 0) rotate = i;
    if (k == kRotatePos && centre < 0) centre = i;
  }
  if (rotate < 0 || e[rotate].value1 == 0) return;
  int cx = 0, cy = 0;
  if (centre >= 0) {
    cx = e[centre].value1, cy = e[centre].value2;
    if ((e[centre].p2 & kRelative) && kind_of(e[start]) != kGroupStart)
      cx = clamp32(int64_t{cx} + e[start].value1), cy = clamp32(int64_t{cy} + e[start].value2);
    if (kind_of(e[start]) == kGroupStart && (e[centre].p2 & kRelative))
      cx = clamp32(int64_t{cx} + e[start].value1), cy = clamp32(int64_t{cy} + e[start].value2);
  } else {
    cx = e[start].value1, cy = e[start].value2;
  }
  qe_vector_rotate(cx, cy, e[rotate].value1, x, y);
}

void vecedit_edit(vecedit_state& state, int op, int mask) {
  if (!state.elements) return;
  switch (op & 0xff) {
    case kEditGeometry: set_geometry(state, op); break;
    case kEditSettings: apply_settings(state, op, static_cast<uint32_t>(mask)); break;
    case kEditClear: case kEditSelect: case kEditRubberBand: selection(state, op); break;
    default: break;
  }
}

int vecedit_read_settings(vecedit_state& s) {
  if (!s.elements || s.current < 0 || s.current >= s.count) return 0;
  const int c = s.current;
  const int start = kind_at(s, c) == kGroupStart ? c : figure_start(s, c);
  const vector_element& st = s.elements[start];
  if (kind_of(st) == kGroupStart) {
    // The library's transform of the group gives its rotation.
    std::vector<vector_element> t(s.elements, s.elements + s.count);
    group_transform* g = nullptr;
    for (int i = 0; i <= start; ++i)
      if (kind_of(t[static_cast<size_t>(i)]) == kGroupStart) g = qe_vector_group_info_add(t.data(), i, s.count, nullptr, nullptr);
      else if (kind_of(t[static_cast<size_t>(i)]) == kGroupEnd) qe_vector_group_info_action(QE_GT_POP, nullptr);
    if (g) {
      s.rotation = g->angle;
      s.rotation_x = g->centre_x;
      s.rotation_y = g->centre_y;
    }
    qe_vector_group_info_action(QE_GT_CLEAR, nullptr);
    return 0;
  }
  const int figure_kind = figure_type(s, start);
  if (kind_of(st) == kPosPolyline) {
    s.line_colour = colour_read(st.p1);
    s.fill_colour = 254;
  } else if (kind_of(st) == kPosPolygon) {
    s.fill_colour = colour_read(st.p1);
    s.line_colour = 254;
    const int attr = polygon_line_attr(s, start);
    if (attr >= 0 && s.elements[attr].p2 != 0) s.line_colour = colour_read(s.elements[attr].p3);
  }
  const int end = figure_end_of(s, start);
  for (int i = start + 1; i < end; ++i) {
    const vector_element& e = s.elements[i];
    switch (kind_of(e)) {
      case kRect: case kEllipse: case kEllipseArc:
        s.line_colour = colour_read(e.p1);
        s.fill_colour = 254;
        break;
      case kFrect: case kFellipse: case kEllipsePie: case kTextBox: case kBitmapBox:
        s.fill_colour = colour_read(e.p1);
        s.line_colour = (e.p2 & kOutlineColour) ? colour_read(e.p3) : 254;
        break;
      case kLineAttr:
        s.line_style = e.value1;
        s.line_thickness = e.value2 & 0x7fffffff;
        s.line_thickness_flag = (static_cast<uint32_t>(e.value2) >> 31) & 1;
        break;
      case kWriteMode: {
        const bool single = figure_kind == kLine || figure_kind == kRect || figure_kind == kEllipse ||
                            figure_kind == kEllipseArc || figure_kind == kPosPolyline || figure_kind == kTextBox ||
                            figure_kind == kBitmapBox;
        if (single) {
          if (e.value1 < 0) unpack_colour(static_cast<uint32_t>(e.value1), s.gradient2);
        } else {
          if (e.value1 < 0) unpack_colour(static_cast<uint32_t>(e.value1), s.gradient1, true);
          if (e.value2 < 0) unpack_colour(static_cast<uint32_t>(e.value2), s.gradient2);
        }
        break;
      }
      case kFont:
        s.font_value = e.value1;
        s.font_style = e.value2;
        s.font_flag = (e.p2 & 0x80) ? 1 : 0;
        break;
      case kAngle:
        s.start_angle = e.value1;
        s.open_angle = e.value2;
        s.angle_kind = (e.p2 & kCurve) ? 130 : 129;
        break;
      case kTextW:
        s.text_colour = colour_read(e.p1);
        s.text_align = e.value2;
        break;
      case kTextWriteMode:
        if (e.value1 < 0) unpack_colour(static_cast<uint32_t>(e.value1), s.text_gradient_packed);
        break;
      case kFillAttr:
        s.fill_gradient = e.value1;
        s.line_gradient = e.value2;
        s.fill_gradient_colour = colour_read(e.p1);
        s.line_gradient_colour = colour_read(e.p3);
        break;
      case kShadow: read_shadow(e, s); break;
      case kFaceEffect: read_face_effect(e, s); break;
      case kRotate: s.rotation = e.value1; break;
      case kRotatePos:
        s.rotation_x = e.value1;
        s.rotation_y = e.value2;
        break;
      case kScale:
        decode_scale(s);
        while (i + 1 < end && kind_at(s, i + 1) != kLine && kind_at(s, i + 1) != kEllipseArc) ++i;
        break;
      default:
        break;
    }
  }
  return 1;
}

namespace {

// What the current figure offers.
struct Options {
  bool figure = false, fill = false, line = false, outline = false, shape = false, text = false, arc = false,
       rotation = false, polygon_point = false;
  int text_at = -1;
};

Options options_of(const vecedit_state& s) {
  Options o;
  if (!s.elements || s.current < 0 || s.current >= s.count) return o;
  const int c = s.current;
  const int start = kind_at(s, c) == kGroupStart ? c : figure_start(s, c);
  const int k = kind_at(s, start);
  o.figure = true;
  o.rotation = true;
  if (k == kPosPolyline || k == kPosPolygon) {
    o.fill = o.line = o.outline = o.shape = true;
    o.polygon_point = s.polygon_point >= start && s.polygon_point < figure_end_of(s, start);
    return o;
  }
  if (k == kGroupStart) {
    o.figure = false;
    return o;
  }
  for (int i = std::max(c, start); i < s.count && i < figure_end_of(s, start); ++i) {
    const int kind = kind_at(s, i);
    if (!is_point_shape(kind)) continue;
    if (kind == kLine) {
      o.line = true;
    } else if (kind == kRect || kind == kFrect) {
      o.line = o.fill = true;
      if (i + 1 < s.count && kind_at(s, i + 1) == kTextW) o.text = true, o.text_at = i + 1;
    } else if (kind == kEllipse || kind == kFellipse || kind == kEllipseArc || kind == kEllipsePie) {
      o.line = o.fill = o.arc = true;
    } else if (kind == kBitmapBox) {
      o.fill = true;
    }
    break;
  }
  return o;
}

void selectable(int tree, int object, bool on) { qe_set_handling(tree, object, QE_SELECTABLE, on ? 1 : 0); }

struct MenuEntry {
  int text, panel;
};

}  // namespace

void vecedit_update_panels(vecedit_state& s, int tree) {
  const Options o = options_of(s);
  if (tree == 0) {
    selectable(0, 95, o.figure);
    selectable(0, 212, s.current >= 0);
    qe_set_obj_color(0, 17, o.fill ? s.fill_colour : 254);
    qe_set_obj_color(0, 38, o.line ? s.line_colour : 254);
    qe_set_obj_color(0, 43, o.text ? s.text_colour : 254);
    selectable(0, 17, o.fill);
    selectable(0, 38, o.line);
    selectable(0, 43, o.text);
    selectable(0, 148, o.fill);
    selectable(0, 94, o.line);
    selectable(0, 150, o.shape || o.arc);
    selectable(0, 278, o.rotation);
    selectable(0, 108, o.text || o.fill);
    qe_set_attr(0, 96, 0x100, o.text ? 0 : 1);
    qe_set_attr(0, 108, 0x100, o.text ? 1 : 0);
    if (o.text && o.text_at >= 0) {
      const char16_t* text = payload_text16(s.elements[o.text_at].value1);
      qe_set_text_unformatedW(0, 740, text ? text : u"", 0);
      vecedit_font_to_controls(s.font_style, s.font_value, 742, 743, 744, 745);
      qe_set_state(0, 100, 1, (s.font_style & 2) ? 1 : 0);
    }
    selectable(0, 709, o.shape);
    selectable(0, 127, o.polygon_point);
    selectable(0, 122, o.shape);
  } else if (tree == 21) {
    std::vector<MenuEntry> entries;
    if (o.fill) {
      entries.insert(entries.end(), {{10, 0}, {44, 1}, {3, 12}});
      if (o.outline) entries.insert(entries.end(), {{9, 2}, {45, 13}});
    }
    if (o.line) entries.push_back({42, 5});
    if (o.text) entries.insert(entries.end(), {{23, 15}, {43, 14}, {49, 16}});
    if (o.shape || o.arc) entries.push_back({13, 9});
    if (o.rotation && s.rotation != 0) entries.insert(entries.end(), {{92, 26}, {93, 27}});
    entries.insert(entries.end(), {{55, 20}, {56, 21}});
    if (o.rotation) entries.push_back({57, 22});
    if (o.polygon_point) entries.insert(entries.end(), {{72, 24}, {73, 25}});
    else entries.insert(entries.end(), {{58, 7}, {59, 8}});
    static constexpr int kEntries[] = {466, 467, 468, 469, 470, 471, 472, 484, 485, 486, 487, 488, 489, 101};
    for (size_t i = 0; i < std::size(kEntries); ++i) {
      if (i < entries.size()) {
        char16_t text[256] = {};
        qe_get_textW(-2, entries[i].text, text, 0);
        qe_set_text_unformatedW(21, kEntries[i], text, 0);
        qe_set_attr(21, kEntries[i], 0x100, 0);
        qe_set_attr(21, kEntries[i], 0x80, 0);
        panel_of_entry()[i] = entries[i].panel;
      } else {
        qe_set_attr(21, kEntries[i], 0x80, 1);
        panel_of_entry()[i] = -1;
      }
    }
  } else {
    show_panel(s, -1, nullptr);
  }
  qe_set_state(tree, 160, 1, o.text ? 1 : 0);
  selectable(tree, 164, o.fill);
  selectable(tree, 165, o.line);
  selectable(tree, 166, o.shape);
}

int font_family_position(int style) {
  switch (style & 0xf8) {
    case 0x20: return 0;
    case 0x10: return 1;
    case 0x38: return 2;
    case 0x30: return 3;
    case 0x08: return 4;
    case 0x00: return 5;
    default: return 2;
  }
}

int font_size_from_text(const char* text, int old) {
  if (!text) return old;
  const long v = std::strtol(text, nullptr, 10);
  // Smaller sizes cannot be read on the panel's canvas.
  return v >= 8 && v <= INT32_MAX ? static_cast<int>(v) : old;
}

int font_family_bits(int position) {
  static constexpr int kBits[] = {0x20, 0x10, 0x38, 0x30, 0x08, 0x00};
  return position >= 0 && position < 6 ? kBits[position] : 0x38;
}

void vecedit_font_to_controls(int style, int value, int selector, int text, int switch1, int switch2) {
  if (selector >= 0)
    for (int k = 0; k < 6; ++k) qe_set_pvalue(0, selector, k, k == font_family_position(style) ? 1 : 0);
  if (text >= 0) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%ld", static_cast<long>(value));
    qe_set_text_unformatedA(0, text, buffer, 0);
  }
  if (switch1 >= 0) qe_set_state(0, switch1, 1, (style & 2) ? 1 : 0);
  if (switch2 >= 0) qe_set_state(0, switch2, 1, (style & 4) ? 1 : 0);
}

void vecedit_controls_to_font(int* style, int* value, int selector, int text, int switch1, int switch2) {
  if (style && selector >= 0) {
    int position = 2;
    for (int k = 0; k < 6; ++k)
      if (qe_get_pvalue(0, selector, k) > 0) position = k;
    *style = (*style & 7) | font_family_bits(position);
  }
  if (value && text >= 0) {
    char buffer[64] = {};
    qe_get_textA(0, text, buffer, 0);
    *value = font_size_from_text(buffer, *value);
  }
  if (style && switch1 >= 0) *style = (*style & ~2) | ((qe_get_state(0, switch1) & 1) ? 2 : 0);
  if (style && switch2 >= 0) *style = (*style & ~4) | ((qe_get_state(0, switch2) & 1) ? 4 : 0);
}

}  // namespace qe::vecedit
