// The draw and refresh commands. An object is drawn with what lies behind it
// regenerated first when it lets it show through, then the objects above it
// that overlap are drawn again.
#include "server/render/object_redraw.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/command_table.h"
#include "server/core/handlers.h"
#include "server/core/obj_visible.h"
#include "server/core/pointer_hover.h"
#include "server/core/request_loop.h"
#include "server/core/standin_recording.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/view_scroll.h"
#include "server/forms/window_records.h"
#include "server/core/memory.h"
#include "server/core/server_proto.h"
#include "server/core/tasks.h"
#include "server/forms/diff_draw.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/standin_forms.h"
#include "server/objects/object.h"
#include "server/objects/refresh_rects.h"
#include "server/objects/relayout.h"
#include "server/objects/resources.h"
#include "server/objects/standin_object_changes.h"
#include "server/render/draw_background.h"
#include "server/render/icons/icon_layout.h"
#include "server/render/icons/icon_lists.h"
#include "server/render/redraw_state.h"
#include "server/vector/gbox/set_view.h"
#include "server/render/visible_pieces.h"
#include "server/render/object_changes_redraw.h"
#include "server/render/object_colors.h"
#include "server/render/object_draw.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/text/lists/cell_editor.h"
#include "server/text/lists/list_draw.h"
#include "server/vector/gbox/draw_call.h"
#include "server/win32/draw_targets.h"
#include "server/web/web_display.h"

namespace qe {
namespace {

constexpr int kFlagDrawingOff = 58;
constexpr uint32_t kAttrInvisible = 0x100;

// Restores a pointer-sized slot on every way out.

bool cut(const QeRect& a, const QeRect& b, QeRect* out) { return intersect_rects(a, b, out) != 0; }

}  // namespace

int32_t obj_draws_asked = 0;

obj_rec*& redrawn_object() {
  static obj_rec* object = nullptr;
  return object;
}

obj_rec*& refreshed_object() {
  static obj_rec* object = nullptr;
  return object;
}

int32_t visible_window_index(const obj_rec* obj) {
  const window_rec* w = obj ? find_window_of_obj(obj) : nullptr;
  if (!w || !w->tree || w->focus_state == 2 || w->display_state == 2) return -1;
  return int32_t(w - window_stack().data());
}

namespace {

constexpr int kFlagDrawing = 135, kFlagWholeBackground = 269, kFlagNoBackground = 296;
constexpr int kFlagBackgroundInRefresh = 109, kFlagNoSortDraw = 59, kFlagElementsWhole = 153;
constexpr int kFlagRegenerating = 51, kFlagBufferedDirect = 246, kFlagDrawProtocol = 214;
constexpr uint8_t kStatPressed = 0x8, kStatMarked = 0x10;
constexpr uint32_t kAttrNoAutoRefreshLink = 0x2000000;
constexpr char kEntryMarker = 0x0C, kExitMarker = char(0x9D);

void protocol_entry(const obj_rec* o) {
  if (!test_state_flag(kFlagDrawProtocol)) return;
  const DrawingState& ds = drawing_state();
  char line[160];
  std::snprintf(line, sizeof line, "%c_obj_draw(id=%d,x=%d,y=%d,w=%d,h=%d)", kEntryMarker, int(o->name),
                int(o->x + ds.origin_x), int(o->y + ds.origin_y), int(o->width), int(o->height));
  write_protocol_line(line);
}

void protocol_exit() {
  if (test_state_flag(kFlagDrawProtocol)) write_protocol_line((std::string(1, kExitMarker) + "_obj_draw() done").c_str());
}

QeRect on_screen(const QeRect& r) {
  const DrawingState& ds = drawing_state();
  return {r.x + ds.origin_x, r.y + ds.origin_y, r.w, r.h};
}

bool inside(const QeRect& inner, const QeRect& outer) { return rects_overlap(outer, inner) == 2; }

// Whether the object needs what lies behind it painted before it is drawn.
bool wants_background(obj_rec* o) {
  if (test_state_flag(kFlagWholeBackground)) return true;
  if (o->typ == QE_GROUP_BOX || o->typ == QE_REGISTER) return true;
  if (o->typ == QE_G_BOX && o != refreshed_object()) return true;
  return refresh_objs_above(nullptr, o, 0) > 0;
}

// Draws an opaque object inside r (screen coordinates) of its window, what
// lies behind first where it needs it, then the overlapping objects above;
// all off-screen in one copy when a background is painted.
void draw_in_rect(obj_rec* o, obj_rec* head, int32_t index, QeRect r) {
  shadow_handle* shadow = nullptr;
  const bool background = wants_background(o);
  if (background && !drawing_to_shadow()) {
    const int32_t area[4] = {r.x, r.y, r.w, r.h};
    shadow = begin_shadow_drawing(area, nullptr, 0x10000ff);
  }
  if (background) {
    const KeepFlag in_refresh(kFlagBackgroundInRefresh, true);
    if (o->typ == QE_REGISTER && o->color == 0xFE) (void)DrawBackground(o, kBackgroundForced | kBackgroundArea);
    const int32_t forced = shadow ? kBackgroundForced : 0;
    if (o->typ != QE_REGISTER && !test_state_flag(kFlagNoBackground))
      (void)DrawBackground(o, kBackgroundShadowRect | forced | kBackgroundArea);
  }
  {
    const KeepValue<obj_rec*> redrawn(redrawn_object(), o);
    const KeepFlag sort(kFlagNoSortDraw, true), whole(kFlagElementsWhole, true), regen(kFlagRegenerating, true);
    const QeRect own = on_screen(object_rect(o));
    if (!(o->stat & kStatMarked) || inside(r, own)) {
      RedrawState& rs = redraw_state();
      {
        const KeepValue<int32_t> active(rs.window_refresh_active, 1);
        const KeepValue<QeRect> area(rs.refresh_area, r);
        draw_env* env = alloc_env();
        set_clip(&r);
        (void)obj_draw(o, head);
        free_env(env);
      }
      (void)refresh_objs_above(&r, o, 1);
    } else {
      (void)regenerate_window(index, r.x, r.y, r.w, r.h);  // the mark frame reaches outside
    }
  }
  if (shadow) {
    const int32_t area[4] = {r.x, r.y, r.w, r.h};
    (void)copy_shadow_to_window(1, area);
    (void)end_shadow_drawing(0, shadow);
  }
}

}  // namespace

int32_t draw_found_object(obj_rec* obj) {
  if (test_state_flag(kFlagDrawingOff)) return 0;
  // The cell editor's field stands in no window of its own.
  if (obj->typ == QE_ETEXT && visible_window_index(obj) < 0 && cell_editor_list(obj)) return draw_cell_editor(obj);
  if (!obj_is_visible(obj)) return 0;
  if (obj == mouse_over_object() && !(obj->stat & (kStatPressed | kStatMarked))) {
    draw_mouse_over(obj);
    return 1;
  }
  const int32_t index = visible_window_index(obj);
  if (index < 0) return 0;
  obj_rec* head = window_stack()[size_t(index)].tree;
  clear_tree_mark(head);
  if (obj->typ == QE_SUB_MENU || obj->typ == QE_FIRSTOBJECT || obj->typ == QE_END_OF_TREE) return 1;
  if (select_object_window(head) < 0) return 0;
  draw_env* env = alloc_env();
  const KeepFlag drawing(kFlagDrawing, true);
  (void)select_window_area(head, 0);
  protocol_entry(obj);
  const DrawingState& ds = drawing_state();
  QeRect r = on_screen(object_outer_rect(obj));
  const RefreshState& refresh = refresh_state();
  if (refresh.restricted && !cut(r, on_screen(refresh.clip), &r)) r.w = r.h = 0;
  const bool buffered = obj_window_mode(obj) != 0;
  if (!buffered && ds.clip_on && !cut(r, ds.clip, &r)) r.w = r.h = 0;
  if (r.w > 0 && r.h > 0) {
    const KeepValue<obj_rec*> refreshed(refreshed_object(), obj);
    if (buffered && !test_state_flag(kFlagBufferedDirect)) {
      update_transparent_window(&r, &window_stack()[size_t(index)], 1);
    } else if (object_is_transparent(obj)) {
      // What lies behind comes back first; that draws the object too. The
      // regeneration draws the area whole, as an exposure would: during an
      // area refresh a register leaves out its page objects, and with them a
      // transparent object on its page.
      const KeepValue<obj_rec*> redrawn(redrawn_object(), obj);
      const KeepValue<int32_t> whole(redraw_state().window_refresh_active, 0);
      (void)regenerate_window(index, r.x, r.y, r.w, r.h);
    } else {
      draw_in_rect(obj, head, index, r);
    }
  }
  protocol_exit();
  free_env(env);
  return 1;
}

int32_t _obj_draw(int32_t tree, int32_t number) {
  if (test_state_flag(kFlagDrawingOff)) return 0;
  obj_rec* obj = find_obj(tree, number);
  if (!obj) {
    error_word = kErrDrawNoObject;
    return -1;
  }
  return draw_found_object(obj);
}

void _obj_draw(obj_rec* rec) {
  ++obj_draws_asked;
  if (rec && _qe_addr_check(reinterpret_cast<intptr_t>(rec)) && find_window_of_obj(rec)) (void)draw_found_object(rec);
}

namespace {

// The lines linked for scrolling with a line each get their rectangle
// regenerated off-screen; false when the line has no links.
bool redraw_scroll_links(obj_rec* line, int32_t index) {
  (void)collect_scroll_links(line);
  int32_t n = 0;
  obj_rec** links = scroll_links(&n);
  if (!links || n <= 0) {
    free_scroll_links();
    return false;
  }
  obj_rec* head = window_stack()[size_t(index)].tree;
  draw_env* env = alloc_env();
  (void)select_window_area(head, 0);
  const DrawingState& ds = drawing_state();
  const QeRect window{ds.origin_x, ds.origin_y - head->height, head->width, head->height};
  for (int32_t i = 0; i < n; ++i) {
    obj_rec* link = links[i];
    if (!link) continue;
    link->attr &= ~kAttrNoAutoRefreshLink;
    QeRect r{};
    if (!cut(on_screen(object_outer_rect(link)), window, &r)) continue;
    const int32_t area[4] = {r.x, r.y, r.w, r.h};
    shadow_handle* shadow = drawing_to_shadow() ? nullptr : begin_shadow_drawing(area, nullptr, 0x10000ff);
    {
      const KeepFlag drawing(kFlagDrawing, true);
      (void)regenerate_window(index, r.x, r.y, r.w, r.h);
    }
    if (shadow) {
      (void)copy_shadow_to_window(1, area);
      (void)end_shadow_drawing(0, shadow);
    }
  }
  free_env(env);
  free_scroll_links();
  return true;
}

}  // namespace

int32_t obj_refresh(int32_t tree, int32_t number, int32_t first, int32_t count) {
  if (test_state_flag(kFlagDrawingOff)) return 0;
  obj_rec* obj = find_obj(tree, number);
  if (!obj) {
    error_word = kErrRefreshNoObject;
    return -1;
  }
  const int32_t index = visible_window_index(obj);
  if (index < 0) return 0;  // closed or hidden window
  if ((obj->typ == QE_H_LINE || obj->typ == QE_V_LINE) && obj->group && first == 0 && count > 1 &&
      redraw_scroll_links(obj, index))
    return 0;
  const bool invisible = obj->attr & kAttrInvisible;
  if (!invisible && refresh_objs_above(nullptr, obj, 0) > 0) return draw_found_object(obj);
  const KeepValue<obj_rec*> refreshed(refreshed_object(), obj);
  const KeepValue<obj_rec*> redrawn(redrawn_object(), redrawn_object());
  if (first == -1 && count == -1) return invisible ? 0 : draw_found_object(obj);
  if (count == -1) return 0;  // a range without count draws nothing
  clear_tree_mark(tree_head(obj));
  return redraw_obj(obj, first, count);
}

std::vector<int32_t>& redraw_requests() {
  static std::vector<int32_t> asked;
  return asked;
}

namespace {

constexpr uint32_t kAttrNoRefresh = 0x2000000;

int32_t list_lines(const obj_rec* o) {
  if (o->typ == QE_I_BOX) {
    const ltext_rec* t = icon_list_of(o);
    return t ? t->line_count : 0;
  }
  const RscGlobals& g = rsc();
  if (o->typ != QE_L_BOX || o->structur < 0 || o->structur >= g.list_count || !g.lists) return 0;
  const list_rec& l = g.lists[o->structur];
  return l.lines ? l.line_count : 0;
}

// The visible pieces of the object each get the object drawn inside them;
// the pieces make the refresh list.
int32_t draw_by_pieces(obj_rec* obj) {
  const KeepFlag drawing(kFlagDrawing, true);
  RedrawState& rs = redraw_state();
  const DrawingState& ds = drawing_state();
  const QeRect r{obj->x + ds.origin_x, obj->y + ds.origin_y, obj->width, obj->height};
  const int32_t n = visible_rects_origin(object_rect(obj));
  int32_t saved_count = 0;
  QeRect* pieces = save_visible_rects(&saved_count);
  int32_t result = 0;
  for (int32_t i = 0; i < n && pieces && i < saved_count; ++i) {
    QeRect piece{};
    if (!cut(pieces[i], r, &piece)) continue;
    const KeepValue<int32_t> active(rs.window_refresh_active, 1);
    const KeepValue<QeRect> area(rs.refresh_area, piece);
    draw_env* env = alloc_env();
    set_clip(&piece);
    result = draw_found_object(obj);
    free_env(env);
    rs.refresh_list.push_back(piece);
  }
  mem_free(pieces);
  return result;
}

}  // namespace

int32_t redraw_obj(obj_rec* obj, int32_t first, int32_t count) {
  if (!obj) return 0;
  if (standin_recording()) redraw_requests().push_back(obj->name);
  if (obj->typ == QE_FIRSTOBJECT) {
    const window_rec* w = find_window_of_obj(obj);
    (void)diff_draw(obj, w ? w->task : current_task());
    return 1;
  }
  if (obj->typ == QE_SUB_MENU || test_state_flag(kFlagDrawingOff)) return 0;
  if (obj == mouse_over_object()) {
    process_hover();
    if (obj == mouse_over_object()) return 1;
  }
  const int32_t index = visible_window_index(obj);
  if (index < 0 || !obj_is_visible(obj)) return 0;
  obj_rec* head = window_stack()[size_t(index)].tree;
  if (select_object_window(head) < 0) return 0;
  draw_env* env = alloc_env();
  (void)object_shade_colors(obj);
  (void)select_window_area(head, 0);
  RedrawState& rs = redraw_state();
  const KeepValue<int32_t> in_progress(rs.redraw_in_progress, 1);
  int32_t result = 0;
  const bool lines = obj->typ == QE_L_BOX, items = obj->typ == QE_I_BOX, picture = obj->typ == QE_G_BOX;
  const bool whole = !(lines || items || picture) || count == -1 || (!picture && std::abs(count) >= list_lines(obj));
  if (whole) {
    rs.refresh_list.clear();
    if (object_is_transparent(obj) || obj_window_mode(obj)) result = draw_by_pieces(obj);
    else result = draw_found_object(obj);
  } else if (obj->attr & kAttrInvisible) {
    result = DrawBackground(obj, kBackgroundArea);
  } else if (lines) {
    result = draw_list_obj(obj, head, kListDrawRange, first, count) == 0 ? 1 : 0;
  } else if (items) {
    result = draw_icon_list(obj, nullptr, nullptr, std::max(first, 0), std::abs(count)) > 0 ? 1 : 0;
  } else if (picture) {
    // The range goes into the box's cache; drawn as refresh target the box then copies it.
    {
      const KeepValue<obj_rec*> updating(refreshed_object(), nullptr);
      (void)draw_g_obj(obj, kDrawIncremental | kDrawCacheOnly, std::max(first, 0), count, nullptr, 0, nullptr, 0);
    }
    const KeepValue<obj_rec*> target(refreshed_object(), obj);
    result = draw_found_object(obj);
  }
  clear_state_flag(kFlagBackgroundInRefresh);
  free_env(env);
  if (result) (void)httpd_msg(reinterpret_cast<intptr_t>(obj), 12, 0);
  return result;
}

int32_t redraw_visible_obj(obj_rec* obj) {
  if (!obj || (obj->attr & (kAttrInvisible | kAttrNoRefresh))) return 0;
  return redraw_obj(obj, -1, -1);
}

int32_t redraw_visible_elements(obj_rec* obj, int32_t first, int32_t count) {
  if (!obj || (obj->attr & (kAttrInvisible | kAttrNoRefresh))) return 0;
  return redraw_obj(obj, first, count);
}

namespace {

constexpr uint32_t kAttrNoAutoRefresh = 0x2000000;

// The new position: relative or absolute, -1 unchanged.
int32_t scrolled(int32_t now, int32_t asked, int32_t mode) {
  if (mode == 1) return now + asked;
  return asked == -1 ? now : asked;
}

// Words of a graphic box's stored view: type, whole picture and view
// (x, y, w, h each), and the box's flag word.
constexpr int kGboxType = 0, kGboxWhole = 1, kGboxView = 5, kGboxFlags = 23;
constexpr int32_t kGboxRaster32 = 0x400000;
constexpr uint32_t kKeepZoom = 0x80000000u;

// A graphic box scrolls by moving its view's origin (mode 0x2 vertical
// given, 0x4 horizontal, neither both; 0x1 relative to the current view),
// keeping the whole picture, the view size and the zoom.
int32_t scroll_g_box(obj_rec* obj, int32_t mode, int32_t v_pos, int32_t h_pos) {
  const RscGlobals& g = rsc();
  if (obj->structur < 0 || obj->structur >= g.gbox_count || !g.gboxes) return -1;
  const int32_t* s = g.gboxes[obj->structur].stored;
  const bool both = !(mode & 0x6), v_given = both || (mode & 0x2), h_given = both || (mode & 0x4);
  const bool relative = mode & 0x1;
  const int32_t* whole = s + kGboxWhole;
  const int32_t* view = s + kGboxView;
  const int32_t x = !h_given ? view[0] : relative ? view[0] + h_pos : h_pos;
  const int32_t y = !v_given ? view[1] : relative ? view[1] + v_pos : v_pos;
  const int32_t type = s[kGboxType] | (s[kGboxFlags] & kGboxRaster32) | int32_t(kKeepZoom);
  return set_g_view(obj, -1, type, whole[0], whole[1], whole[2], whole[3], x, y, view[2], view[3]);
}

// A bitmap scrolls its picture: the positions of its image record, within
// the ranges of its last view.
int32_t scroll_bitmap(obj_rec* obj, int32_t mode, int32_t v_pos, int32_t h_pos) {
  image_rec* r = bitmap_object_record(obj);
  if (!r) return 0;
  const int32_t nv = std::clamp(scrolled(r->scroll_y, v_pos, mode), 0, std::max(r->scroll_y_range, 0));
  const int32_t nh = std::clamp(scrolled(r->scroll_x, h_pos, mode), 0, std::max(r->scroll_x_range, 0));
  const bool v_changed = nv != r->scroll_y, h_changed = nh != r->scroll_x;
  if (v_changed && h_changed) {
    r->scroll_y = nv, r->scroll_x = nh;
    _obj_draw(obj);
  } else if (v_changed || h_changed) {
    (void)ScrollWindow(0, nullptr, obj, nv, nh);
  }
  return 0;
}

}  // namespace

int32_t obj_scroll(int32_t tree, int32_t number, int32_t mode, int32_t v_pos, int32_t h_pos) {
  obj_rec* obj = find_obj(tree, number);
  if (!obj) return -1;
  const int32_t v = scrolled(obj->v_pos, v_pos, mode), h = scrolled(obj->h_pos, h_pos, mode);
  switch (obj->typ) {
    case QE_ETEXT: {
      const bool changed = v != obj->v_pos || h != obj->h_pos;
      obj->v_pos = v, obj->h_pos = int16_t(h);
      if (changed && !(obj->attr & (kAttrInvisible | kAttrNoAutoRefresh))) _obj_draw(obj);
      return 0;
    }
    case QE_L_BOX: case QE_I_BOX: case QE_REGISTER: {
      const int32_t nv = std::clamp(v, 0, std::max<int32_t>(obj->v_length, 0));
      const int32_t nh = std::clamp(h, 0, std::max<int32_t>(obj->h_length, 0));
      const bool v_changed = nv != obj->v_pos, h_changed = nh != obj->h_pos;
      if (!v_changed && !h_changed) return 0;
      if (v_changed && h_changed) {
        obj->v_pos = nv, obj->h_pos = int16_t(nh);
        _obj_draw(obj);
      } else {
        (void)ScrollWindow(0, nullptr, obj, nv, nh);  // stores the positions and moves the pixels
      }
      return 0;
    }
    case QE_G_BOX:
      return scroll_g_box(obj, mode, v_pos, h_pos);
    case QE_BITMAP:
      return scroll_bitmap(obj, mode, v_pos, h_pos);
    default:
      error_word = kErrScrollType;
      return -1;
  }
}

namespace handlers {

int32_t obj_draw(Call& c) { return qe::_obj_draw(c.arg[0], c.arg[1]); }
int32_t obj_refresh(Call& c) { return qe::obj_refresh(c.arg[0], c.arg[1], c.arg[2], c.arg[3]); }
int32_t obj_scroll(Call& c) { return qe::obj_scroll(c.arg[0], c.arg[1], c.arg[2], c.arg[3], c.arg[4]); }

}  // namespace handlers
}  // namespace qe
