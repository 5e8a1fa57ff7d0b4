// set_obj_desc (command 76): one function decides which fields of a whole
// description an object takes, what follows from the change and what is
// drawn again. The one-aspect setters and the window code come through here.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "server/core/focus_rules.h"
#include "server/core/pointer_hover.h"
#include "server/core/api_area_server.h"
#include "server/core/event_queue.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/obj_visible.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/button_event.h"
#include "server/forms/diff_draw.h"
#include "server/forms/resize_layout.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/view_scroll.h"
#include "server/forms/window_records.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"
#include "server/objects/object_drawing.h"
#include "server/objects/relayout.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/objects/standin_object_changes.h"
#include "server/objects/window_areas.h"
#include "server/render/object_colors.h"
#include "server/render/registers/register_layout.h"
#include "server/text/edit/edit_fields.h"
#include "server/web/web_display.h"

namespace qe {
namespace {

constexpr int32_t kNewestVersion = 7406;
constexpr uint32_t kWindowSurvivingAttr = 0x200000;
constexpr uint32_t kOtherSurvivingAttr = 0x40300000;
constexpr uint8_t kStatNoPageConversion = 0x40;

bool is_line(int16_t t) { return t == QE_H_LINE || t == QE_V_LINE; }
bool is_menu(int16_t t) { return t == QE_MAIN_MENU || t == QE_SUB_MENU; }
bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

// Step 3: 0x100 stands for 0xC0 and 0x800 for 0x600.
void normalise_elements(Object* d) {
  uint16_t e = uint16_t(d->elements);
  e = (e & 0x100) ? (e | 0xC0) : (e & ~0xC0);
  e = (e & 0x800) ? (e | 0x600) : (e & ~0x600);
  d->elements = int16_t(e);
}

// Step 2: the partners of a linked scroll line take its colours, fonts and
// positions.
void pass_to_scroll_links(obj_rec* line, const Object& d) {
  const int32_t made = collect_scroll_links(line);
  int32_t count = 0;
  obj_rec** links = scroll_links(&count);
  std::vector<obj_rec*> partners(links, links + count);
  if (made) free_scroll_links();
  const auto* src = reinterpret_cast<const uint8_t*>(&d);
  for (obj_rec* p : partners) {
    if (p == line) continue;
    Object copy = *p;
    auto* dst = reinterpret_cast<uint8_t*>(&copy);
    std::memcpy(dst + 40, src + 40, 4);
    std::memcpy(dst + 48, src + 48, 16);
    copy.attr = (copy.attr & ~kAttrBackground) | (d.attr & kAttrBackground);
    (void)set_obj_desc(p, &copy);
  }
}

// Step 7.
void adjust_copy(const obj_rec* o, Object* c) {
  const int32_t version = client_version();
  if (version > 5000 && version < 6100 && (c->typ == QE_ETEXT || c->typ == QE_COMBO_BOX)) c->attr &= ~0x1800u;
  if (version < 6100 && (o->typ == QE_ETEXT || o->typ == QE_COMBO_BOX)) c->handle &= ~0x1000u;
  if (!(c->handle & kHandleSelectable) && obj_is_button(c)) c->handle &= ~0x404u;
  if (c->refer_to_obj == o->name) c->refer_to_obj = c->refer_to_nr = -1;
  if (c->typ == QE_REGISTER) c->ext = 0;
}

// Step 9: one default object per window; lists and I_BOXes keep theirs.
void take_default(obj_rec* o, const Object& c) {
  if (!(c.handle & kHandleDefault) || c.typ == QE_FIRSTOBJECT || c.typ == QE_L_BOX || c.typ == QE_I_BOX) return;
  for (obj_rec* r = tree_head(o) + 1; r->typ != QE_END_OF_TREE; ++r) {
    if (r == o || r->typ == QE_L_BOX || r->typ == QE_I_BOX) continue;
    const uint32_t mark = kHandleDefault | (obj_type_no_input(r) ? kHandleDefault2 : 0);
    if (!(r->handle & mark)) continue;
    r->handle &= ~mark;
    if (!obj_hidden(r)) redraw_obj(r);
  }
}

// Step 10: the focus bit moves only through the window's input object.
void move_focus(obj_rec* o, Object* c) {
  if (o->typ == QE_ETEXT && (c->handle & kHandleFocus) && !(o->handle & kHandleFocus)) {
    o->stat |= 0x80, c->stat |= 0x80;
    if (c->handle & 0x20000) o->stat &= ~0x80, c->stat &= ~0x80;
  }
  if (o->typ == QE_FIRSTOBJECT || !((o->handle ^ c->handle) & kHandleFocus)) return;
  o->handle &= ~kHandleFocus;
  if (!(c->handle & kHandleFocus)) return;
  window_rec* w = find_window_of_obj(o);
  obj_rec* previous = w ? w->active_input : nullptr;
  (void)SetActiveInputObject(o, 1);
  // The hand-over does nothing in a window that is not active (the soft
  // keyboard's window on top): the previous object would keep its bit, and a
  // later move back to it would be no change at all.
  if (valid(previous) && previous != o && (previous->handle & kHandleFocus)) {
    (void)SetActiveInputObject(previous, 0);
    previous->handle &= ~kHandleFocus;
  }
  if (w) w->active_input = o;
  const bool from_field =
      valid(previous) && (previous->typ == QE_ETEXT || previous->typ == QE_COMBO_BOX || previous->typ == QE_SPIN_CONTROL);
  // The keyboard reads the window's tree from the event to find the new field.
  if (from_field && !window_stack().empty() && is_soft_keyboard_window_task(window_stack().back().task))
    post_task_event(window_stack().back().task, w && w->tree ? w->tree->name : -1, -46, etext_is_numeric(o) ? 1 : 0,
                    -1, -1, -1, o->name, 0, 0, 0);
  if (obj_type_no_input(o) && (o->handle & kHandleDefault2)) c->handle |= kHandleDefault2;
  o->handle |= kHandleFocus;
}

// Step 11: whether the description changes anything drawn.
bool needs_redraw(const obj_rec* o, const Object& c, bool* hotkeys) {
  const uint32_t dh = o->handle ^ c.handle, da = o->attr ^ c.attr;
  bool r = false;
  const bool image_type = c.typ == QE_ICON || c.typ == QE_G_BOX || c.typ == QE_BITMAP;
  if ((dh & 0x415) && !(image_type && !(c.attr & 0x800))) r = true;
  if (((o->stat ^ c.stat) & 0x12) || o->font_fcolor != c.font_fcolor || o->font_type != c.font_type ||
      o->font_height != c.font_height || o->active_color != c.active_color || o->event_mode != c.event_mode ||
      o->color != c.color || o->design != c.design || o->elements != c.elements || o->position != c.position ||
      (da & 0x844) || o->refer_to_obj != c.refer_to_obj || o->refer_to_nr != c.refer_to_nr ||
      std::memcmp(o->ext_data, c.ext_data, sizeof c.ext_data) != 0)
    r = true;
  if (o->typ == QE_SLIDER_BOX || o->typ == QE_H_LINE || o->typ == QE_V_LINE) r = true;
  if ((da & 0x800000) || ((o->attr & kAttrNoAutoRefresh) && !(c.attr & kAttrNoAutoRefresh))) r = true;
  if ((c.typ == QE_BICON && (da & 0x880)) || (c.typ == QE_TEXT && (da & 0x39001240)) || (da & 0x4001c3f)) r = true;
  *hotkeys = o->typ != QE_BITMAP && (o->hotkey != c.hotkey || (dh & 0x20000000));
  return r || *hotkeys;
}

// Step 12: a register whose place or tab layout changes carries its pages'
// objects along; nested registers through their own description.
void move_register_pages(obj_rec* o, const Object& c) {
  if (o->typ != QE_REGISTER) return;
  const bool changed = o->x != c.x || int64_t(o->y) + o->height != int64_t(c.y) + c.height || ((o->attr ^ c.attr) & 0x844);
  if (!changed) return;
  obj_rec probe = *o;
  static_cast<Object&>(probe) = c;
  QeRect before{}, after{};
  layout_register(o, &before);
  layout_register(&probe, &after);
  const int32_t dx = after.x - before.x, dy = after.y - before.y;  // page areas in window coordinates
  if (!dx && !dy) return;
  // A nested register's change would sort the tree under this loop and under
  // the caller, who still holds the register by address: the records stay
  // where they are until the register's own place is written and sorted.
  ++no_sort_counter();
  for (obj_rec* r = tree_head(o) + 1; r->typ != QE_END_OF_TREE; ++r) {
    if (r == o || r->refer_to_obj != o->name) continue;
    if (r->typ == QE_REGISTER) {
      Object moved = *r;
      moved.x += dx, moved.y += dy;
      (void)set_obj_desc(r, &moved);
    } else {
      r->x += dx, r->y += dy;
    }
  }
  --no_sort_counter();
}

// Step 13: the fields a description may change.
void write_fields(obj_rec* o, const Object& c) {
  o->handle = c.handle;
  if (o->typ == QE_FIRSTOBJECT)
    o->attr = (o->attr & (0x60 | kWindowSurvivingAttr)) | (c.attr & ~(0x60u | kWindowSurvivingAttr | 0x40000000u));
  else if (o->typ == QE_SLIDER_BOX)
    o->attr = c.attr & ~0x40200000u;
  else
    o->attr = (o->attr & kOtherSurvivingAttr) | (c.attr & ~kOtherSurvivingAttr);
  o->stat = c.stat;
  if (client_version() > 304) {
    o->refer_to_obj = c.refer_to_obj, o->refer_to_nr = c.refer_to_nr;
    std::memcpy(o->ext_data, c.ext_data, sizeof o->ext_data);
  }
  if (!is_menu(o->typ)) o->group = c.group, o->position = c.position;
  o->design = c.design;
  if (o->typ == QE_FIRSTOBJECT || o->typ == QE_SLIDER_BOX) o->structur = c.structur;
  const auto* src = reinterpret_cast<const uint8_t*>(&c);
  auto* dst = reinterpret_cast<uint8_t*>(static_cast<Object*>(o));
  std::memcpy(dst + 38, src + 38, 10);
  if (o->typ == QE_SLIDER_BOX) o->v_length = c.v_length, o->v_pos = c.v_pos, o->h_pos = c.h_pos, o->h_step = c.h_step;
  if (o->typ == QE_BITMAP) o->hotkey = c.hotkey;
  if (is_line(o->typ)) std::memcpy(dst + 40, src + 40, 24);
}

// Step 14: coordinates on a register page are page coordinates.
void page_to_window(obj_rec* o, Object* c) {
  obj_rec* reg = nullptr;
  for (obj_rec* r = tree_head(o) + 1; r->typ != QE_END_OF_TREE; ++r)
    if (r->name == c->refer_to_obj) reg = r;
  if (!reg || reg->typ != QE_REGISTER) return;
  if (reg->h_length > 0) c->x -= reg->h_pos;
  if (reg->v_length > 0) c->y += reg->v_pos;
}

bool rect_differs(const Object& a, const Object& b) {
  return a.x != b.x || a.y != b.y || a.width != b.width || a.height != b.height;
}

// Step 15 for a window: its rectangle through the area calculation.
void window_geometry(obj_rec* o, Object* c) {
  if (c->attr & kAttrGeometryTaken) {
    c->attr &= ~0x60u;
    obj_rec probe = *o;
    static_cast<Object&>(probe) = *c;
    area_rec a{};
    if (calc_obj_work_area(&probe, &a, 0, 0) == 0 && (a.rect[1].w > 0 || a.rect[1].h > 0))
      c->x = a.rect[1].x, c->y = a.rect[1].y, c->width = a.rect[1].w, c->height = a.rect[1].h;
  }
  o->attr = (o->attr & ~0x40u) | (c->attr & 0x40);
  (void)set_window_size(o, c->x, c->y, c->width, c->height);
  o->x = c->x, o->y = c->y, o->width = c->width, o->height = c->height;
  o->attr |= kAttrGeometryTaken;
  o->design_rect[0] = o->x, o->design_rect[1] = o->y;
}

// Whether the window shows its tree at the size it was designed for (or no
// design size was recorded yet).
bool at_design_size(const obj_rec* head) {
  const int32_t dw = head->design_rect[2], dh = head->design_rect[3];
  return (!dw && !dh) || (dw == head->width && dh == head->height);
}

void take_as_design(obj_rec* r) {
  r->design_rect[0] = r->x, r->design_rect[1] = r->y, r->design_rect[2] = r->width, r->design_rect[3] = r->height;
}

// Step 15 for other objects: design coordinates in a zoomed window; the
// objects anchored on the object follow it (their area in *followers) and the
// tree takes its new drawing order. At the designed size the new places are
// the designed ones too, so that a later resize of the window starts from
// them and does not undo the change. The object's record after the sort.
obj_rec* object_geometry(obj_rec* o, Object* c, QeRect* followers) {
  *followers = {0, 0, 0, 0};
  obj_rec* head = tree_head(o);
  const window_rec* w = find_window_of_obj(o);
  const bool scaled = w && (w->flags & kWindowScaled);
  if (scaled) {
    if ((head->attr & 0x4000) && head->design_rect[2] > 0) {
      o->design_rect[0] = c->x, o->design_rect[2] = c->width;
      c->x = int32_t(int64_t(c->x) * head->width / head->design_rect[2]);
      c->width = int32_t(int64_t(c->width) * head->width / head->design_rect[2]);
    }
    if ((head->attr & 0x8000) && head->design_rect[3] > 0) {
      o->design_rect[1] = c->y, o->design_rect[3] = c->height;
      c->y = int32_t(int64_t(c->y) * head->height / head->design_rect[3]);
      c->height = int32_t(int64_t(c->height) * head->height / head->design_rect[3]);
    }
  }
  if (!rect_differs(*o, *c)) return o;
  o->x = c->x, o->y = c->y, o->width = c->width, o->height = c->height;
  if (o->typ == QE_G_BOX) gbox_refit_view(o);
  std::vector<int32_t> moved;
  (void)relayout_followers(o, followers, &moved);
  o = sort_tree(o);
  if (scaled || !at_design_size(head)) return o;
  take_as_design(o);
  for (obj_rec* r = head + 1; r->typ != QE_END_OF_TREE; ++r)
    if (std::find(moved.begin(), moved.end(), r->name) != moved.end()) take_as_design(r);
  return o;
}

// Step 16: the values of bytes 48 to 63 by type; true when they need a redraw.
bool per_type_values(obj_rec* o, const Object& c) {
  switch (o->typ) {
    case QE_ICON:
    case QE_BITMAP: {
      const bool zoom = o->v_pos != c.v_pos;
      std::memcpy(reinterpret_cast<uint8_t*>(static_cast<Object*>(o)) + 48,
                  reinterpret_cast<const uint8_t*>(&c) + 48, 16);
      return zoom;
    }
    case QE_L_BOX:
    case QE_I_BOX:
      // The scroll stores the positions and moves what is shown.
      if (o->v_pos != c.v_pos || o->h_pos != c.h_pos) (void)ScrollWindow(0, nullptr, o, c.v_pos, c.h_pos);
      return false;
    case QE_REGISTER: {
      if (o->v_pos == c.v_pos && o->h_pos == c.h_pos) {
        o->v_length = c.v_length, o->h_length = c.h_length;
        return false;
      }
      const int32_t dy = std::max(0, c.v_pos) - o->v_pos, dx = std::max<int32_t>(0, c.h_pos) - o->h_pos;
      o->v_length = std::max(0, c.v_length), o->h_length = int16_t(std::max<int32_t>(0, c.h_length));
      o->v_pos = std::clamp(c.v_pos, 0, std::max(0, o->v_length));
      o->h_pos = int16_t(std::clamp<int32_t>(c.h_pos, 0, std::max<int32_t>(0, o->h_length)));
      shift_register_pages(o, dx, dy);
      httpd_register_slider_msg(o, dy, dx, 0);
      return true;
    }
    default:
      if (obj_is_button(o) || o->typ == QE_SWITCH) {
        auto* dst = reinterpret_cast<uint8_t*>(static_cast<Object*>(o)) + 48;
        const auto* src = reinterpret_cast<const uint8_t*>(&c) + 48;
        const bool differs = std::memcmp(dst, src, 16) != 0;
        std::memcpy(dst, src, 16);
        o->attr = (o->attr & ~0x800000u) | (c.attr & 0x800000u);
        return differs;
      }
      o->v_pos = c.v_pos, o->h_pos = c.h_pos;
      return false;
  }
}

// Client values are any 32-bit numbers: sums are made in 64 bits and
// held to the 32-bit range.
int32_t saturated(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Step 17: an object that cannot hold the focus gives it up.
void give_up_focus(obj_rec* o) {
  if (o->typ == QE_FIRSTOBJECT) return;
  if ((o->handle & kHandleSelectable) && (o->handle & kHandleFocus) && obj_is_visible(o)) return;
  window_rec* w = find_window_of_obj(o);
  if (!w || w->active_input != o) return;
  w->active_input = nullptr;
  o->handle &= ~kHandleFocus;
}

// Neighbouring labels: the adjacent text left of the field.
obj_rec* label_of(obj_rec* o) {
  obj_rec* best = nullptr;
  for (obj_rec* r = tree_head(o) + 1; r->typ != QE_END_OF_TREE; ++r) {
    if (r == o || r->typ != QE_TEXT || r->refer_to_obj != o->refer_to_obj) continue;
    const int64_t cy = int64_t{o->y} + o->height / 2;
    if (cy <= r->y || cy >= int64_t{r->y} + r->height || int64_t{r->x} + r->width > o->x) continue;
    if (!best || r->x > best->x) best = r;
  }
  return best;
}

bool overlapped_by_sibling(const obj_rec* o) {
  const QeRect a{o->x, o->y, o->width, o->height};
  for (obj_rec* r = tree_head(const_cast<obj_rec*>(o)) + 1; r->typ != QE_END_OF_TREE; ++r)
    if (r != o && r->refer_to_obj == o->refer_to_obj && !obj_hidden(r) &&
        rects_overlap(a, QeRect{r->x, r->y, r->width, r->height}))
      return true;
  return false;
}

// The area of a window drawn again from its tree (noted while a test
// records, so that what a change drew can be told).
void regenerate_area(window_rec* w, const QeRect& r) {
  note_object_change("regenerate_area", nullptr, {r.x, r.y, r.w, r.h});
  const auto index = int32_t(w - window_stack().data());
  (void)regenerate_window(index, saturated(int64_t{w->x} + r.x), saturated(int64_t{w->y} - r.y - r.h), r.w, r.h);
}

// The window's input object, when it still has the focus and lies in the
// area drawn anew, takes the focus again: the area was drawn without its
// focus look.
void hand_focus_back(window_rec* w, const QeRect& drawn) {
  obj_rec* f = w ? w->active_input : nullptr;
  if (!valid(f) || !(f->handle & kHandleFocus)) return;
  QeRect common{};
  if (!intersect_rects(drawn, object_outer_rect(f), &common)) return;
  f->handle &= ~kHandleFocus;
  (void)SetActiveInputObject(f, 1);
  f->handle |= kHandleFocus;
}

// Step 18; `followers` is the area of the objects that moved with it.
void redraw_change(obj_rec* o, const obj_rec& old, bool moved, const QeRect& followers) {
  window_rec* w = find_window_of_obj(o);
  if (is_menu(o->typ)) {
    const bool was_hidden = old.attr & kAttrInvisible, hidden = o->attr & kAttrInvisible;
    if (was_hidden && !hidden) insert_menu_item(o);
    else if (!was_hidden && hidden) change_menu_item(o);
    else (void)update_menu_bar(o);
    return;
  }
  if (o->typ == QE_FIRSTOBJECT) {
    if (!w) return;
    const bool only_moved = old.width == o->width && old.height == o->height && old.attr == o->attr &&
                            old.handle == o->handle && old.elements == o->elements &&
                            std::memcmp(old.ext_data, o->ext_data, sizeof o->ext_data) == 0;
    if (only_moved) {
      (void)update_window_geometry(o);
      (void)httpd_msg(w->window, 22, 0);
      return;
    }
    o->attr |= 0x8;
    (void)diff_draw(o, w->task);
    o->attr &= ~0x8u;
    return;
  }
  const QeRect before = object_outer_rect(&old), after = object_outer_rect(o);
  if (moved && !rects_overlap(before, after)) regenerate_area(w, before);
  const bool outer_same =
      before.x == after.x && before.y == after.y && before.w == after.w && before.h == after.h;
  const bool others_moved = area_present(followers);
  if (outer_same && !others_moved && !(o->attr & kAttrBackground) && !object_is_transparent(o) &&
      !overlapped_by_sibling(o)) {
    _obj_draw(o);
    if (o->typ == QE_ETEXT || o->typ == QE_P_BOX || o->typ == QE_SELECTION_BOX || o->typ == QE_COMBO_BOX ||
        o->typ == QE_SPIN_CONTROL)
      if (obj_rec* label = label_of(o)) _obj_draw(label);
    return;
  }
  QeRect area = before;
  if (!moved || rects_overlap(before, after)) {
    const int64_t x0 = std::min(before.x, after.x), y0 = std::min(before.y, after.y);
    const int64_t x1 = std::max(int64_t{before.x} + before.w, int64_t{after.x} + after.w);
    const int64_t y1 = std::max(int64_t{before.y} + before.h, int64_t{after.y} + after.h);
    area = {int32_t(x0), int32_t(y0), saturated(x1 - x0), saturated(y1 - y0)};
  } else {
    area = after;
  }
  if ((old.stat | o->stat) & 0x10)
    area = {saturated(int64_t{area.x} - 3), saturated(int64_t{area.y} - 3), saturated(int64_t{area.w} + 6),
            saturated(int64_t{area.h} + 6)};
  regenerate_area(w, area);
  if (others_moved) regenerate_area(w, followers);
  hand_focus_back(w, area);
  if (others_moved) hand_focus_back(w, followers);
}

list_rec* list_of(const obj_rec* o) {
  RscGlobals& g = rsc();
  return o->structur >= 0 && o->structur < g.list_count && g.lists ? &g.lists[o->structur] : nullptr;
}

// The list adjustment when nothing is drawn: its event mode changed.
void adjust_list_mode(obj_rec* o, uint8_t old_mode) {
  if (o->typ != QE_L_BOX || o->event_mode == old_mode) return;
  o->handle &= ~0xC0u;
  if (o->event_mode == 1 && old_mode == 3) {
    // The current line is set again as a plain line number and selected.
    const list_rec* l = list_of(o);
    if (l && l->line_count > 0) {
      const int32_t line = l->current;
      list_of(o)->current = -1;
      (void)set_pos(o, int32_t(0x80000000u | uint32_t(line)));
      if (uint8_t* marks = list_of(o)->marks) marks[line >> 3] |= uint8_t(1u << (line & 7));
    }
    o->handle |= 0x40;
  }
  else if (o->event_mode == 2) o->handle |= 0x80;
  else if (!obj_hidden(o)) redraw_obj(o);
}

int32_t apply(obj_rec* o, const Object& given, bool by_number) {
  if (by_number && is_line(o->typ) && int8_t(o->design & 0xF0) > 0x20) pass_to_scroll_links(o, given);
  Object d = given;
  normalise_elements(&d);
  if (std::memcmp(static_cast<const Object*>(o), &d, sizeof(Object)) == 0) return 0;

  // The work record: a failed allocation is reported by mem_alloc and
  // leaves the object as it was.
  auto* saved = static_cast<obj_rec*>(mem_alloc(long(sizeof(obj_rec))));
  if (!saved) return -1;
  obj_rec& old = *saved;
  std::memcpy(static_cast<void*>(&old), static_cast<const void*>(o), sizeof(obj_rec));
  Object c = d;
  const bool keep_page = (c.stat & kStatNoPageConversion) != 0;
  c.stat &= ~kStatNoPageConversion;
  adjust_copy(o, &c);

  if ((c.handle & 0x1800) && c.stat == kStatChecked) (void)set_switch(o, 1);
  take_default(o, c);
  move_focus(o, &c);
  bool hotkeys = false;
  bool redraw = needs_redraw(o, c, &hotkeys);
  if (o->typ == QE_G_BOX && ((o->handle ^ c.handle) & 1)) redraw = true;

  move_register_pages(o, c);
  write_fields(o, c);
  if (c.refer_to_obj >= 0 && by_number && !keep_page) page_to_window(o, &c);
  const bool geometry = old.elements != o->elements || rect_differs(old, c) || ((old.attr ^ c.attr) & 0xfc900);
  QeRect followers{0, 0, 0, 0};
  if (geometry) {
    redraw = true;
    if (o->typ == QE_FIRSTOBJECT) window_geometry(o, &c);
    else o = object_geometry(o, &c, &followers);
  }
  if (per_type_values(o, c)) redraw = true;
  give_up_focus(o);
  if (!obj_is_button(o)) o->elements = int16_t((o->elements & ~0x8) | (old.elements & 0x8));
  if (hotkeys) assign_hotkeys(tree_head(o));

  const bool moved = rect_differs(old, *o);
  const bool shown = !(o->attr & kAttrNoAutoRefresh) && find_window_of_obj(o) != nullptr;
  if (shown && (redraw || moved)) redraw_change(o, old, moved, followers);
  else adjust_list_mode(o, old.event_mode);

  if (old.mouse_form != o->mouse_form) process_hover();  // the cursor shape follows
  o->flag_b |= kFlagBChanged;
  refresh_held_look(o);
  if (o == handled_object() && ((o->attr & kAttrInvisible) || !(o->handle & 1)) && any_modal_window())
    set_state_flag(162);
  (void)mem_free(saved);
  return 0;
}

}  // namespace

int32_t client_version() {
  const int32_t task = current_task();
  const task_entry* e = task > 0 && server_area().attached() ? server_area().entry(task) : nullptr;
  return e ? e->version : kNewestVersion;
}

bool obj_type_no_input(const Object* o) { return obj_is_button(o); }

int32_t set_obj_desc(obj_rec* obj, const Object* desc) {
  obj_rec* o = find_obj_writable(obj);
  if (!o) return -1;
  if (!desc) return -1;
  return apply(o, *desc, false);
}

int32_t set_obj_desc(int32_t tree, int32_t number, const Object* desc) {
  obj_rec* o = find_obj_writable(tree, number);
  if (!o || !desc) return -1;
  return apply(o, *desc, true);
}

namespace handlers {

int32_t set_obj_desc(Call& c) {
  obj_rec* o = find_obj_writable(c.arg[0], c.arg[1]);
  if (!o) return -1;
  const auto* desc = static_cast<const Object*>(c.resolve(c.arg[2], sizeof(Object)));
  if (!desc) {
    error_word = kErrDescAddress;
    return -1;
  }
  Object copy;
  std::memcpy(&copy, desc, sizeof copy);
  return apply(o, copy, true);
}

}  // namespace handlers
}  // namespace qe
