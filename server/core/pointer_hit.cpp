#include "server/core/pointer_hit.h"

#include <algorithm>

#include "library/core/heap.h"
#include "server/core/obj_visible.h"
#include "server/core/pointer_input.h"
#include "server/core/window_stack.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/objects/window_areas.h"
#include "server/objects/trees.h"
#include "server/render/registers/register_layout.h"
#include "server/text/lists/list_model.h"

namespace qe {
namespace {

constexpr uint8_t kSelected = 0x10;  // stat bit 4
constexpr int32_t kTouchMargin = 32;
constexpr int32_t kSmallSide = 4;

struct Box {
  int32_t x, y, w, h;
};

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

// Inclusive test on [x, x+w-1] x [y, y+h-1]; a side of 0 is a line.
bool in_rect(const Box& b, int32_t px, int32_t py) {
  if (b.w < 0 || b.h < 0) return false;
  const int64_t w = std::max(b.w, 1), h = std::max(b.h, 1);
  return px >= b.x && px < b.x + w && py >= b.y && py < b.y + h;
}

bool is_line_or_slider(int16_t t) { return t == QE_H_LINE || t == QE_V_LINE || t == QE_SLIDER_BOX; }

bool touch_widening() {
  return pointer_mode() == kPointerTouch && (pointer_button_word() & 1) && !pointer_state().widening_off;
}

// A box much thinner than long grows across its length on both sides.
void widen_thin(Box& b) {
  if (b.h < b.w - 16) {
    b.y -= kTouchMargin;
    b.h += 2 * kTouchMargin;
  } else if (b.w < b.h - 16) {
    b.x -= kTouchMargin;
    b.w += 2 * kTouchMargin;
  }
}

Box box_of(const obj_rec* o) { return {o->x, o->y, o->width, o->height}; }

bool horizontal(const Box& b) { return b.w >= b.h; }

bool has_caption(const obj_rec* o) {
  if (o->text < 0) return false;
  const char16_t* text = get_obj_text_ptr(o);
  return !text || *text;  // a text index without the resource's texts at hand still names a caption
}

// The register whose page the object lies on; null for none.
const obj_rec* register_of(const obj_rec* o) {
  if (o->refer_to_obj == -1 || o->typ == QE_FIRSTOBJECT) return nullptr;
  const obj_rec* head = o;
  while (head->typ != QE_FIRSTOBJECT) --head;
  for (const obj_rec* k = head + 1; k->typ != QE_END_OF_TREE; ++k)
    if (k->typ == QE_REGISTER && k->name == o->refer_to_obj && k != o) return k;
  return nullptr;
}

Box page_of(const obj_rec* reg) {
  QeRect page{};
  layout_register(reg, &page);
  return {page.x, page.y, page.w, page.h};
}

// The part of `b` inside `clip`; an empty box when they do not meet.
Box clipped(const Box& b, const Box& clip) {
  const int64_t x0 = std::max<int64_t>(b.x, clip.x), y0 = std::max<int64_t>(b.y, clip.y);
  const int64_t x1 = std::min<int64_t>(int64_t(b.x) + std::max(b.w, 1), int64_t(clip.x) + clip.w);
  const int64_t y1 = std::min<int64_t>(int64_t(b.y) + std::max(b.h, 1), int64_t(clip.y) + clip.h);
  if (x1 <= x0 || y1 <= y0) return {0, 0, -1, -1};
  return {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}

}  // namespace

int32_t pointer_in_obj(const obj_rec* object) {
  if (!valid(object)) return 1;
  const PointerPosition& p = pointer_position();
  if (object->typ == QE_REGISTER) {
    Box page = page_of(object);
    page.w = std::min(page.w, object->width - 8);
    page.h = std::min(page.h, object->height - 8);
    page.x += 4;
    page.y += 4;
    return in_rect(page, p.x, p.y) ? 1 : 0;
  }
  if (object->typ != QE_GROUP_BOX) return 1;
  const Box inner{object->x + 4, object->y + 4, object->width - 8, object->height - (has_caption(object) ? 24 : 8)};
  return in_rect(inner, p.x, p.y) ? 1 : 0;
}

int32_t hit_test_obj_type(const obj_rec* object, int32_t x, int32_t y) {
  if (!valid(object) || object->typ == QE_SUB_MENU) return 0;
  Box b = box_of(object);
  if (is_line_or_slider(object->typ)) {
    if (touch_widening()) {
      widen_thin(b);
    } else {
      const int32_t line = std::max(2, object->design & 15);
      if (horizontal(b) && b.h < 2) {
        b.y -= (line - b.h) / 2;
        b.h = line;
      } else if (!horizontal(b) && b.w < 2) {
        b.x -= (line - b.w) / 2;
        b.w = line;
      }
    }
  }
  if (const obj_rec* reg = register_of(object)) b = clipped(b, page_of(reg));
  return obj_is_visible(object) && in_rect(b, x, y) ? 1 : 0;
}

namespace {

// Handle code -> the code a line uses instead.
int32_t line_handle(bool horizontal_line, int32_t code) {
  if (horizontal_line) {
    switch (code) {
      case 2: case 8: return 9;
      case 3: case 7: return 1;
      case 4: case 6: return 5;
    }
  } else {
    switch (code) {
      case 2: case 4: return 3;
      case 5: case 9: return 1;
      case 6: case 8: return 7;
    }
  }
  return code;
}

int32_t handle_under(const Box& b) {
  const int32_t left = b.x, mid_x = b.x + b.w / 2, right = b.x + b.w - 1;
  const int32_t top = b.y, mid_y = b.y + b.h / 2, bottom = b.y + b.h - 1;
  int32_t d[10] = {};
  d[2] = near_point(left, bottom);
  d[3] = near_point(mid_x, bottom);
  d[4] = near_point(right, bottom);
  d[5] = near_point(right, mid_y);
  d[6] = near_point(right, top);
  d[7] = near_point(mid_x, top);
  d[8] = near_point(left, top);
  d[9] = near_point(left, mid_y);
  return index_of_largest(d);
}

}  // namespace

int32_t hit_test_obj_handles(const obj_rec* object, int32_t x, int32_t y) {
  if (!valid(object) || object->typ == QE_MAIN_MENU || object->typ == QE_SUB_MENU) return 0;
  const Box own = box_of(object);
  Box b = own;
  if (b.w < kSmallSide) {
    b.x -= kSmallSide;
    b.w += 2 * kSmallSide;
  }
  if (b.h < kSmallSide) {
    b.y -= kSmallSide;
    b.h += 2 * kSmallSide;
  }
  const bool line = object->typ == QE_H_LINE || object->typ == QE_V_LINE;
  if (touch_widening() && (is_line_or_slider(object->typ) || (object->stat & kSelected))) widen_thin(b);
  if (!in_rect(b, x, y) || !obj_is_visible(object)) return 0;
  if (line) {
    const window_rec* w = find_window_of_obj(object);
    if (w && w->display_state == 0) return hit_test_obj_type(object, x, y);
  }
  if (!(object->stat & kSelected)) return 1;
  // near_point measures from the pointer; hold it at (x, y) for the test.
  PointerPosition& p = pointer_position();
  const PointerPosition saved = p;
  p.x = x;
  p.y = y;
  const int32_t code = handle_under(own);
  p = saved;
  if (code < 0) return 1;
  return line ? line_handle(horizontal(own), code) : code;
}

int32_t list_column_border_at(const area_rec* areas, obj_rec* list) {
  const list_rec* l = text_list_of(list);
  if (!l || l->tab_count < 2) return -1;
  area_rec own;
  if (!areas) {
    if (calc_obj_work_area(list, &own, -1, -1) < 0) return -1;
    areas = &own;
  }
  const QeRect area = areas->rect[kAreaClient];
  const PointerPosition p = pointer_position();
  if (p.y < area.y || p.y >= area.y + area.h) return -1;
  list_column* layout = list_column_layout(list, area);
  if (!layout) return -1;
  // A border is easier to catch with a finger.
  const int32_t reach = pointer_mode() == kPointerTouch ? 6 : 2;
  const int32_t shift = (list->elements & 0x800) ? list->h_pos * list_x_width(list) : 0;
  int32_t found = -1;
  for (int32_t c = 0; c < l->tab_count && found < 0; ++c) {
    const int32_t right = area.x + layout[c].x + layout[c].width - shift;
    if (layout[c].width > 0 && std::abs(p.x - right) <= reach) found = c + 1;
  }
  checked_free(layout);
  return found;
}

}  // namespace qe
