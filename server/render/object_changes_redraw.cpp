// Register pages move with their offsets by moving their objects: drawing
// then needs no page-offset arithmetic.
#include "server/render/object_changes_redraw.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "server/core/obj_visible.h"
#include "server/core/server_proto.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/window_frames.h"
#include "server/objects/object.h"
#include "server/render/object_colors.h"
#include "server/render/object_draw.h"
#include "server/render/object_geometry.h"
#include "server/render/object_redraw.h"
#include "server/render/redraw_state.h"
#include "server/render/visible_pieces.h"
#include "server/vector/gbox/draw_call.h"
#include "server/win32/draw_targets.h"

namespace qe {
namespace {

constexpr uint32_t kAttrHidden = 0x100;
constexpr uint32_t kAttrEditing = 0x20;  // attr bit 5: in edit mode
constexpr int kFlagBackgroundPainting = 108, kFlagNoRefresh = 164;
constexpr int kMaxRegisterDepth = 16;  // pages on pages; deeper trees are cut off

bool overlap(const QeRect& a, const QeRect& b) {
  QeRect unused{};
  return intersect_rects(a, b, &unused) != 0;
}

constexpr int kFlagRefreshingAbove = 185, kFlagMouseOverLook = 89, kFlagDrawProtocol = 214;
constexpr int kFlagKeepFocusBits = 235;
constexpr char kEntryMarker = 0x0C, kExitMarker = char(0x9D);

bool same_owner(const obj_rec* a, const obj_rec* b) {
  return a->refer_to_obj == b->refer_to_obj && a->refer_to_nr == b->refer_to_nr;
}

QeRect on_screen(const QeRect& r) {
  const DrawingState& ds = drawing_state();
  return {r.x + ds.origin_x, r.y + ds.origin_y, r.w, r.h};
}

// The window's client area gives the origin when none is set.
void origin_from_window(obj_rec* head) {
  const DrawingState& ds = drawing_state();
  if (ds.origin_x == 0 && ds.origin_y == 0) (void)select_window_area(head, 0);
}

bool is_line(const obj_rec* o) { return o->typ == QE_H_LINE || o->typ == QE_V_LINE; }

// A register whose pages let what lies below show through.
bool see_through_register(const obj_rec* o) {
  constexpr uint32_t kRegisterContainer = 0x4, kNoFrame = 0x800;
  return o->typ == QE_REGISTER && o->color == 0xFE && (o->attr & (kRegisterContainer | kNoFrame));
}

// The rectangle by which an object below counts, or none.
bool below_rect(const obj_rec* o, QeRect* r) {
  if (is_line(o)) {
    *r = object_outer_rect(o);
    return true;
  }
  if (o->typ == QE_TEXT || o->typ == QE_G_BOX || o->typ == QE_BITMAP || !object_is_transparent(o)) {
    *r = object_rect(o);
    return true;
  }
  return false;
}

bool stops_walk(const obj_rec* o) {
  return o->typ == QE_FIRSTOBJECT || o->typ == QE_MAIN_MENU || o->typ == QE_SUB_MENU;
}

// Draws one object again inside the area, cut to its outer rectangle and
// the current clip.
void redraw_inside(obj_rec* o, obj_rec* head, const QeRect& area) {
  QeRect r{};
  if (!intersect_rects(on_screen(object_outer_rect(o)), area, &r)) return;
  const DrawingState& ds = drawing_state();
  if (ds.clip_on && !intersect_rects(r, ds.clip, &r)) return;
  draw_env* env = alloc_env();
  set_clip(&r);
  (void)obj_draw(o, head);
  free_env(env);
}

int32_t redraw_below_at(const QeRect* refresh, obj_rec* obj, const QeRect& area, int32_t depth);

// Whether the record lies in the tree of a window of the stack: only then
// may the walks below step back to its window record.
bool in_shown_tree(const obj_rec* o) {
  for (const window_rec& w : window_stack()) {
    if (!w.tree || o < w.tree) continue;
    for (const obj_rec* r = w.tree; r <= o; ++r) {
      if (r == o) return true;
      if (r->typ == QE_END_OF_TREE) break;
    }
  }
  return false;
}

void shift_pages(obj_rec* reg, int32_t dx, int32_t dy, int depth) {
  if (depth > kMaxRegisterDepth) return;
  for (obj_rec* o = reg + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (o->refer_to_obj != reg->name) continue;
    o->x -= dx;
    o->y += dy;
    if (o->typ == QE_REGISTER) shift_pages(o, dx, dy, depth + 1);
  }
}

}  // namespace

int32_t refresh_objs_above(const QeRect* limit, obj_rec* obj, int32_t draw) {
  if (!obj || test_state_flag(kFlagBackgroundPainting) || test_state_flag(kFlagNoRefresh)) return 0;
  obj_rec* head = tree_head(obj);
  draw_env* env = alloc_env();
  const KeepFlag above(kFlagRefreshingAbove, true), look(kFlagMouseOverLook, false);
  origin_from_window(head);
  RedrawState& rs = redraw_state();
  const KeepValue<int32_t> marker(rs.offscreen_marker, 1);
  const KeepValue<QeRect> rect(rs.refresh_rect, limit ? *limit : on_screen(object_rect(obj)));
  const KeepValue<int32_t> rect_on(rs.refresh_rect_on, 1);
  const bool trace = draw && test_state_flag(kFlagDrawProtocol);
  if (trace) {
    char line[120];
    const QeRect& r = rs.refresh_rect;
    std::snprintf(line, sizeof line, "%crefresh_objs_above(x=%d,y=%d,w=%d,h=%d)", kEntryMarker, int(r.x), int(r.y),
                  int(r.w), int(r.h));
    write_protocol_line(line);
  }
  const QeRect own = object_outer_rect(obj);
  int32_t count = 0;
  for (obj_rec* o = obj + 1; o->typ != QE_END_OF_TREE; ++o) {
    if (!same_owner(o, obj) || (o->attr & kAttrHidden)) continue;
    if (!overlap(object_outer_rect(o), own)) continue;
    ++count;
    if (!draw) break;
    if (limit && !overlap(on_screen(object_outer_rect(o)), *limit)) continue;
    (void)obj_draw(o, head);
  }
  if (trace) {
    char line[40];
    std::snprintf(line, sizeof line, "%creturn=%d", kExitMarker, int(count));
    write_protocol_line(line);
  }
  free_env(env);
  return count;
}

namespace {

// The window background under the area: the window record's frame and fill.
void paint_window_background(obj_rec* head, const QeRect& area) {
  const int32_t colour = head->color == 0xFF ? -1 : head->color;
  (void)draw_object_frame(0, nullptr, head, &area, colour == -1 ? 35 : colour);
}

int32_t redraw_below_at(const QeRect* refresh, obj_rec* obj, const QeRect& area, int32_t depth) {
  RedrawState& rs = redraw_state();
  const DrawingState& ds = drawing_state();
  const int32_t old_y = ds.origin_y;
  if (rs.below_nesting > depth || depth > 1 || test_state_flag(kFlagKeepFocusBits)) return old_y;
  obj_rec* head = tree_head(obj);
  if (!head) return old_y;
  draw_env* env = alloc_env();
  origin_from_window(head);
  const KeepValue<int32_t> nesting(rs.below_nesting, rs.below_nesting + 1);
  const KeepValue<QeRect> rect(rs.refresh_rect, refresh ? *refresh : rs.refresh_rect);
  const KeepValue<int32_t> marker(rs.offscreen_marker, rs.offscreen_marker);
  obj_rec* highest = nullptr;
  obj_rec* end = head;
  for (obj_rec* o = obj - 1; o > head; --o) {
    if (stops_walk(o)) {
      end = o;
      break;
    }
    if (o->attr & kAttrHidden) continue;
    QeRect r{};
    bool counts = false, covers = false;
    if (same_owner(o, obj) && below_rect(o, &r)) {
      const int code = rects_overlap(on_screen(r), area);
      counts = code != 0;
      covers = code == 2 && !object_is_transparent(o);
    } else if (o->typ == QE_REGISTER && o->name == obj->refer_to_obj && !see_through_register(o)) {
      const int code = rects_overlap(on_screen(object_rect(o)), area);
      counts = code != 0;
      covers = code == 2;
    }
    if (!counts) continue;
    if (!highest) highest = o;
    if (covers) {
      end = o;
      break;
    }
  }
  const bool opaque_gbox = obj->typ == QE_G_BOX && !object_is_transparent(obj);
  if ((end == head && !opaque_gbox) || (end != head && stops_walk(end))) paint_window_background(head, area);
  if (highest) {
    const KeepFlag painting(kFlagBackgroundPainting, true);
    rs.offscreen_marker = 1;
    obj_rec* from = stops_walk(end) ? end + 1 : end;
    for (obj_rec* o = from; o <= highest; ++o) {
      if (o->attr & kAttrHidden) continue;
      const bool owner = o->typ == QE_REGISTER && o->name == obj->refer_to_obj;
      if (!same_owner(o, obj) && !owner) continue;
      if (see_through_register(o)) (void)redraw_below_at(refresh, o, area, depth + 1);
      redraw_inside(o, head, area);
    }
  }
  free_env(env);
  return old_y;
}

}  // namespace

int32_t redraw_below(const QeRect* refresh_rect, int32_t x, obj_rec* obj, int32_t y, int32_t w, int32_t h) {
  if (!obj || !in_shown_tree(obj)) return drawing_state().origin_y;
  return redraw_below_at(refresh_rect, obj, QeRect{x, y, w, h}, 0);
}

void redraw_area_below(obj_rec* o, const QeRect& area) {
  (void)redraw_below(nullptr, area.x, o, area.y, area.w, area.h);
}

int32_t redraw_changed_object(obj_rec* obj, const QeRect* old_rect) {
  if (!obj || !in_shown_tree(obj)) return 0;
  obj_rec* head = tree_head(obj);
  draw_env* env = alloc_env();
  (void)select_window_area(head, 0);
  const bool already = drawing_to_shadow() != 0;
  QeRect r = object_rect(obj);
  if (see_through_register(obj)) r = object_outer_rect(obj);
  if (old_rect && old_rect->h > 0) {
    const QeRect& a = *old_rect;
    const int32_t x0 = std::min(a.x, r.x), y0 = std::min(a.y, r.y);
    r = {x0, y0, std::max(a.x + a.w, r.x + r.w) - x0, std::max(a.y + a.h, r.y + r.h) - y0};
  }
  const QeRect area = on_screen(r);
  const int32_t shadow_area[4] = {area.x, area.y, area.w, area.h};
  shadow_handle* shadow = nullptr;
  if (!already) shadow = begin_shadow_drawing(shadow_area, obj->typ == QE_L_BOX ? kRowTableMarker : nullptr, 0);
  RedrawState& rs = redraw_state();
  const bool mark = shadow && !rs.window_refresh_active;
  const KeepValue<int32_t> marker(rs.offscreen_marker, mark ? 1 : rs.offscreen_marker);
  const KeepValue<QeRect> rect(rs.refresh_rect, mark ? area : rs.refresh_rect);
  const KeepValue<int32_t> rect_on(rs.refresh_rect_on, mark ? 1 : rs.refresh_rect_on);
  if (object_is_transparent(obj) || see_through_register(obj))
    (void)redraw_below(nullptr, area.x, obj, area.y, area.w, area.h);
  const int32_t result = obj_draw(obj, head);
  if (shadow) {
    (void)copy_shadow_to_window(1, shadow_area);
    (void)end_shadow_drawing(0, shadow);
  }
  free_env(env);
  return result;
}

int32_t refresh_gbox(obj_rec* box, const int32_t* elements, int32_t count, int32_t view) {
  (void)view;  // a new view is drawn whole
  constexpr uint32_t kAttrNoAutoRefresh = 0x2000000;
  constexpr int kFlagElementsWhole = 153;
  static std::vector<const obj_rec*> busy;  // a box is not refreshed from inside its own refresh
  if (!box || box->typ != QE_G_BOX || (box->attr & kAttrNoAutoRefresh) || !in_shown_tree(box) ||
      !obj_is_visible(box) || std::find(busy.begin(), busy.end(), box) != busy.end())
    return 0;
  busy.push_back(box);
  obj_rec* head = tree_head(box);
  draw_env* env = alloc_env();
  (void)select_window_area(head, 0);
  {
    const KeepFlag whole(kFlagElementsWhole, true);
    // The cache first (the changed elements over it, or all), then the object
    // as refresh target: that copies it.
    int32_t first = 0, last = -1;
    for (int32_t i = 0; elements && i < count; ++i) {
      if (elements[i] < 0) continue;
      first = last < 0 ? elements[i] : std::min(first, elements[i]);
      last = std::max(last, elements[i]);
    }
    const int32_t mode = last >= 0 ? kDrawIncremental | kDrawCacheOnly : kDrawCacheOnly;
    const int32_t n = last >= 0 ? last - first + 1 : kAllElements;
    (void)draw_g_obj(box, mode, first, n, nullptr, 0, nullptr, 0);
    const KeepValue<obj_rec*> target(refreshed_object(), box);
    (void)obj_draw(box, head);
  }
  (void)refresh_objs_above(nullptr, box, 1);
  free_env(env);
  busy.pop_back();
  return 1;
}

void shift_register_pages(obj_rec* reg, int32_t dx, int32_t dy) {
  if (reg && reg->typ == QE_REGISTER && (dx || dy)) shift_pages(reg, dx, dy, 0);
}

void set_register_offset(obj_rec* reg, int32_t x, int32_t y) {
  if (!reg || reg->typ != QE_REGISTER) return;
  const int32_t nx = x == -1 ? reg->h_pos : std::clamp(x, 0, 0x7FFF);
  const int32_t ny = y == -1 ? reg->v_pos : std::max(y, 0);
  shift_register_pages(reg, nx - reg->h_pos, ny - reg->v_pos);
  reg->h_pos = int16_t(nx);
  reg->v_pos = ny;
}

std::unique_ptr<obj_rec> clone_edit_object(obj_rec* obj) {
  if (!obj || (obj->typ != QE_COMBO_BOX && obj->typ != QE_SPIN_CONTROL) || (obj->attr & kAttrEditing)) return nullptr;
  auto copy = std::make_unique<obj_rec>(*obj);
  obj->attr |= kAttrEditing;
  obj->design = 12;
  return copy;
}

}  // namespace qe
