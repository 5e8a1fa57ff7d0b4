#include "server/forms/splitters.h"

#include <algorithm>

#include "server/core/focus_rules.h"
#include "library/core/heap.h"
#include "server/core/request_loop.h"
#include "server/forms/move_box.h"
#include "server/forms/window_ops.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"
#include "server/objects/window_areas.h"
#include "server/render/registers/register_layout.h"

namespace qe {
namespace {

constexpr int kFlagTrialLayout = 76;
constexpr int kFlagLinesInside = 61;
constexpr uint32_t kStretchX = 0x40000, kStretchY = 0x80000, kKeepRight = 0x10000, kKeepBottom = 0x20000;

struct Box {
  int32_t x, y, w, h;
};
Box design_box(const obj_rec* o) {
  Box b;
  designed_rect(o, &b.x, &b.y, &b.w, &b.h);
  return b;
}

bool is_owner_type(int16_t t) { return t == QE_MAIN_MENU || t == QE_SUB_MENU; }

// Scrolled views measured with every scroll-bar part present.
int32_t framed_min_size(obj_rec* o, int32_t* width, int32_t* height) {
  const int16_t saved = o->elements;
  if (!(o->attr & 0x880)) o->elements = int16_t(uint16_t(o->elements) | 0xfc0);
  if (o->typ == QE_FIRSTOBJECT) {
    if (!window_outer_size(o, width, height)) *width = *height = 0;
    o->elements = saved;
    return 0;
  }
  area_rec a;
  clear_area_rec(&a);
  (void)calc_obj_work_area(o, &a, 0, 0);
  const int32_t elements = uint16_t(o->elements);
  o->elements = saved;
  const int32_t inset = std::max(0, a.rect[kAreaClient].x - a.rect[kAreaObject].x);
  int32_t bar = a.rect[kAreaVTrack].w;
  if (bar < 1) bar = a.rect[kAreaHTrack].h;
  bar = std::max(0, bar);
  int32_t w = 2 * inset, h = 2 * inset;
  const bool vbar = elements & 0x100, hbar = elements & 0x800;
  if (hbar) w += vbar ? 3 * bar : 2 * bar;
  if (vbar) h += 2 * bar;
  if (vbar && !hbar) w += bar;
  if (hbar && !vbar) h += bar;
  const QeRect& caption = a.rect[kAreaCaption];
  if (caption.h > 1 && a.rect[kAreaUp].x < caption.x + caption.w) h += caption.h;
  *width = w, *height = h;
  return 0;
}

// A group box needs room for the members that do not stretch or scale.
void group_min_size(obj_rec* box, int32_t* width, int32_t* height) {
  obj_rec* head = tree_head(box);
  if (head->event_mode) {
    *width = *height = 4;
    return;
  }
  int64_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
  for (obj_rec* r = head + 1; r->typ != QE_END_OF_TREE; ++r) {
    if (r == box || r->typ == QE_L_BOX || r->typ == QE_G_BOX || r->typ == QE_I_BOX || is_owner_type(r->typ)) continue;
    if (!obj_in_group_frame(box, r)) continue;
    const Box d = design_box(r);
    if (!(r->attr & 0x44000)) x0 = std::min<int64_t>(x0, d.x), x1 = std::max<int64_t>(x1, int64_t(d.x) + d.w);
    if (!(r->attr & 0x88000)) y0 = std::min<int64_t>(y0, d.y), y1 = std::max<int64_t>(y1, int64_t(d.y) + d.h);
  }
  if (x0 > x1) {
    *width = *height = 0;
    return;
  }
  *width = int32_t(x1 - x0 + 4);
  *height = y0 > y1 ? 4 : int32_t(y1 - y0 + 4);
}

void register_min_size(const obj_rec* reg, int32_t* width, int32_t* height) {
  QeRect page{};
  layout_register(reg, &page);
  *width = (reg->attr & 0x800000) ? 64 : std::max(0, reg->width - page.w);
  *height = (reg->attr & 0x1000000) ? 64 : std::max(0, reg->height - page.h);
}

obj_rec* owner_in(obj_rec* head, const obj_rec* o) {
  if (o->refer_to_obj < 0) return nullptr;
  for (obj_rec* r = head + 1; r->typ != QE_END_OF_TREE; ++r)
    if (r->name == o->refer_to_obj && r != o) return r;
  return nullptr;
}

// `vertical_line`: the line's axis is x (V_LINE), the object's centre is
// taken on y; otherwise the reverse.
bool spans_line(obj_rec* object, const obj_rec* line, bool vertical_line) {
  obj_rec* head = tree_head(object);
  const Box l = design_box(line);
  for (obj_rec* o = object; o; ) {
    if (is_owner_type(o->typ)) return false;
    const bool owned = line->refer_to_obj < 0 ||
                       (line->refer_to_obj == o->refer_to_obj && line->refer_to_nr == o->refer_to_nr);
    const Box d = design_box(o);
    bool inside;
    if (vertical_line) {
      const int64_t c = int64_t(d.y) + d.h / 2;
      inside = c > l.y && c < int64_t(l.y) + l.h;
    } else {
      const int64_t c = int64_t(d.x) + d.w / 2;
      inside = c > l.x && c < int64_t(l.x) + l.w;
    }
    if (owned && inside && (!test_state_flag(kFlagLinesInside) || interactive_resize_running())) {
      // A line lying within the object's own extent is part of it, not beside it.
      const int64_t lp = vertical_line ? line->x : line->y;
      const int64_t ls = std::max(1, vertical_line ? line->width : line->height);
      const int64_t op = vertical_line ? o->x : o->y, os = std::max(1, vertical_line ? o->width : o->height);
      if (lp >= op && lp + ls <= op + os) inside = false;
    }
    if (owned && inside) return true;
    obj_rec* owner = owner_in(head, o);
    if (!owner || owner->typ != QE_REGISTER || owner == object) return false;
    o = owner;
  }
  return false;
}

bool in_scroll_register(obj_rec* tree, const obj_rec* object, bool vertical) {
  if (!tree || !object) return false;
  const obj_rec* o = object;
  for (int guard = 0; o->refer_to_obj >= 0 && guard < 64; ++guard) {
    const obj_rec* owner = find_obj(tree->name, o->refer_to_obj);
    if (!owner) return false;  // the lookup set the error word
    if (owner->typ == QE_REGISTER && (vertical ? owner->v_length : owner->h_length) > 0) return true;
    o = owner;
  }
  return false;
}

// The minimum width (vertical line) or height of the next object in that
// direction when it stretches along the axis; else 0.
int32_t neighbour_min(obj_rec* o, int32_t direction, bool vertical_line) {
  obj_rec* head = tree_head(o);
  const int32_t i = find_neighbour_obj(head, int32_t(o - head), direction);
  obj_rec* n = i > 0 ? head + i : nullptr;
  if (!n || !(n->attr & (vertical_line ? kStretchX : kStretchY))) return 0;
  int32_t w = 0, h = 0;
  if (min_obj_size(n, &w, &h) < 0) return 0;
  return vertical_line ? w : h;
}

}  // namespace

void designed_rect(const obj_rec* o, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  if (o->design_rect[2] || o->design_rect[3]) {
    *x = o->design_rect[0], *y = o->design_rect[1], *w = o->design_rect[2], *h = o->design_rect[3];
  } else {
    *x = o->x, *y = o->y, *w = o->width, *h = o->height;
  }
}

obj_rec* owner_object(obj_rec* object) { return object ? owner_in(tree_head(object), object) : nullptr; }

int32_t min_obj_size(obj_rec* object, int32_t* width, int32_t* height) {
  int32_t w = 0, h = 0;
  const bool valid = object && _qe_addr_check(reinterpret_cast<intptr_t>(object)) &&
                     (test_state_flag(kFlagTrialLayout) || find_obj(object));
  if (!valid) {
    error_word = -1;
    if (width) *width = 0;
    if (height) *height = 0;
    return -1;
  }
  switch (object->typ) {
    case QE_ETEXT: case QE_SELECTION_BOX: case QE_COMBO_BOX: case QE_SPIN_CONTROL:
      w = 20, h = 12;
      break;
    case QE_L_BOX: case QE_FIRSTOBJECT: case QE_G_BOX: case QE_I_BOX: case QE_BITMAP:
      (void)framed_min_size(object, &w, &h);
      break;
    case QE_H_LINE: case QE_V_LINE:
      w = h = 2;
      break;
    case QE_GROUP_BOX:
      group_min_size(object, &w, &h);
      break;
    case QE_SLIDER_BOX:
      w = h = 8;
      break;
    case QE_REGISTER:
      register_min_size(object, &w, &h);
      break;
    default:
      w = h = 4;
      break;
  }
  if (width) *width = w;
  if (height) *height = h;
  return 0;
}

bool spans_hline(obj_rec* object, const obj_rec* line) {
  return object && line && spans_line(object, line, false);
}
bool spans_vline(obj_rec* object, const obj_rec* line) {
  return object && line && spans_line(object, line, true);
}

bool in_vscroll_register(obj_rec* tree, const obj_rec* object) { return in_scroll_register(tree, object, true); }
bool in_hscroll_register(obj_rec* tree, const obj_rec* object) { return in_scroll_register(tree, object, false); }

void splitter_range(obj_rec* line, int32_t* minimum, int32_t* maximum) {
  if (!line || (line->typ != QE_V_LINE && line->typ != QE_H_LINE)) {
    if (minimum) *minimum = 0;
    if (maximum) *maximum = 0;
    return;
  }
  const bool vertical = line->typ == QE_V_LINE;
  obj_rec* head = tree_head(line);
  int64_t low, high;
  if (obj_rec* owner = owner_in(head, line)) {
    QeRect page{};
    layout_register(owner, &page);
    low = vertical ? page.x : page.y;
    high = low + (vertical ? page.w : page.h);
  } else {
    // Inside a window y counts up to its top edge, so the window spans -height..0.
    low = vertical ? 0 : -int64_t(head->height);
    high = vertical ? head->width : 0;
  }
  low += 4, high -= 8;
  const int64_t low0 = low, high0 = high;
  const int32_t lpos = vertical ? line->x : line->y;
  const Box ld = design_box(line);
  const int32_t L = vertical ? ld.x : ld.y;
  const uint32_t stretch = vertical ? kStretchX : kStretchY;
  for (obj_rec* o = head + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (o == line || is_owner_type(o->typ)) continue;
    if (!(vertical ? spans_vline(o, line) : spans_hline(o, line))) continue;
    if (in_hscroll_register(head, o)) continue;
    const Box od = design_box(o);
    const bool after = (vertical ? od.x : od.y) > L;  // right of, or above, the line
    const int64_t pos = vertical ? o->x : o->y, size = vertical ? o->width : o->height;
    if (o->attr & stretch) {
      int32_t mw = 0, mh = 0;
      (void)min_obj_size(o, &mw, &mh);
      const int64_t m = vertical ? mw : mh;
      if (after) high = std::min(high, pos + size - m);
      else low = std::max(low, pos + m);
      continue;
    }
    // Distance kept to the far side: 0x10000 across a vertical line, no
    // anchor across a horizontal one (its y counts from the top).
    const bool keeps_far = vertical ? (o->attr & kKeepRight) != 0 : !(o->attr & kKeepBottom);
    if (keeps_far) {
      if (after) high = std::min(high, pos);
      else low = std::max(low, lpos + neighbour_min(o, vertical ? 6 : 4, vertical) + low0 - pos);
    } else {
      if (after) high = std::min(high, lpos + high0 - size - pos - neighbour_min(o, vertical ? 5 : 3, vertical));
      else low = std::max(low, pos + size);
    }
  }
  int64_t lo = low + 2, hi = high - 2;
  if (hi < lo) std::swap(lo, hi);
  if (minimum) *minimum = int32_t(lo);
  if (maximum) *maximum = int32_t(hi);
}

}  // namespace qe
