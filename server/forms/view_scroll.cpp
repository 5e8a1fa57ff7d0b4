#include "server/core/pointer_hover.h"
#include "server/forms/view_scroll.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "library/core/heap.h"
#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/memory.h"
#include "server/core/obj_visible.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/request_loop.h"
#include "server/core/server_proto.h"
#include "server/core/special_keys.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/tasks.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/button_event.h"
#include "server/forms/draw_env.h"
#include "server/forms/frame_events.h"
#include "server/forms/frame_ops.h"
#include "server/forms/press_wait.h"
#include "server/forms/standin_form_open.h"
#include "server/render/sliders/scroll_bars.h"
#include "server/forms/window_ops.h"
#include "server/forms/window_records.h"
#include "server/objects/area_rec.h"
#include "server/objects/resources.h"
#include "server/objects/window_areas.h"
#include "server/render/object_changes_redraw.h"
#include "server/render/draw2d.h"
#include "server/render/object_colors.h"
#include "server/render/object_draw.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/render/visible_pieces.h"
#include "server/render/window_scroll.h"
#include "server/render/icons/icon_layout.h"
#include "server/text/lists/cell_editor.h"
#include "server/render/icons/icon_lists.h"
#include "server/text/lists/list_model.h"
#include "server/web/web_display.h"

namespace qe {
namespace {

constexpr int kFlagLayout = 58, kFlagScrolling = 59, kFlagScrollDown = 192, kFlagPartialRedraw = 146;
constexpr int kFlagNoScrollFill = 44;
// A text list whose scroll bars are fixed keeps its range.
constexpr uint32_t kAttrFixedBars = 0x80;
constexpr int kFlagUnclipped = 126;
constexpr uint32_t kHandleReportScroll = 0x1000000;
constexpr uint32_t kHandleTakesKeys = 0x1;
constexpr int16_t kElementVBar = 0x100, kElementHBar = 0x800;
constexpr int32_t kPixelStep = 31, kWheelRegisterStep = 93;
constexpr int32_t kFirstRepeatMs = 400;
// Later repetitions come at this pace while the button stays down.
constexpr int32_t kRepeatMs = 30;
constexpr int kLinkDepth = 64;
constexpr int32_t kReturn = 13;

obj_rec* g_scrolling = nullptr;
bool g_linked = false;
int32_t g_last_redraw = 0;

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

void trace(const char* text) {
  if (server_protocol_on()) write_protocol_line(text);
}

bool shown(const window_rec* w, const obj_rec* object) {
  return w && w->focus_state != 2 && w->display_state != 2 && obj_is_visible(object);
}

int32_t window_index(const window_rec* w) { return w ? int32_t(w - window_stack().data()) : -1; }

list_rec* list_of(const obj_rec* o) {
  const RscGlobals& g = rsc();
  if (o->typ != QE_L_BOX || o->structur < 0 || o->structur >= g.list_count || !g.lists) return nullptr;
  return &g.lists[o->structur];
}

// The partner a list is linked to on one axis; null for none.
obj_rec* linked_partner(const obj_rec* o, int axis) {
  const list_rec* l = list_of(o);
  if (!l) return nullptr;
  const int32_t link = l->sync[axis];
  if (link >= 0 || link == -1) return nullptr;
  const int32_t saved = error_word;
  obj_rec* p = find_obj(-1, link & 0x7fffffff);
  error_word = saved;
  return p;
}

// Lists linked to this one follow it, each scrolled once.
void scroll_linked(int32_t mode, obj_rec* object, int32_t v, int32_t h, bool v_changed, bool h_changed) {
  if (g_linked || object->typ != QE_L_BOX) return;
  g_linked = true;
  for (int axis = 0; axis < 2; ++axis) {
    if (!(axis == 0 ? v_changed : h_changed)) continue;
    obj_rec* p = linked_partner(object, axis);
    for (int n = 0; p && p != object && p->typ == object->typ && n < kLinkDepth; ++n) {
      (void)ScrollWindow(mode, nullptr, p, axis == 0 ? v : p->v_pos, axis == 0 ? p->h_pos : h);
      (void)httpd_msg(reinterpret_cast<intptr_t>(p), 12, 0);
      p = linked_partner(p, axis);
    }
  }
  g_linked = false;
}

int32_t step_of(int32_t step) { return step > 0 ? step : 1; }

// Where a view stands: bitmaps keep it in their image record, other objects
// in their own fields.
struct ViewPositions {
  int32_t v, h, v_range, h_range, v_step, h_step;
};
ViewPositions positions_of(const obj_rec* o) {
  if (const image_rec* r = bitmap_object_record(o))
    return {r->scroll_y, r->scroll_x, r->scroll_y_range, r->scroll_x_range, r->scroll_y_step, r->scroll_x_step};
  return {o->v_pos, o->h_pos, o->v_length, o->h_length, o->v_step, o->h_step};
}

// The bitmap a link word of an image record names; null for none.
obj_rec* bitmap_partner(int32_t link) {
  if (link >= 0 || link == -1) return nullptr;
  const int32_t saved = error_word;
  obj_rec* p = find_obj(-1, link & 0x7fffffff);
  error_word = saved;
  return p && p->typ == QE_BITMAP ? p : nullptr;
}

// Bitmaps linked to this one through their image records follow it, each
// chain followed until it comes back or leaves the bitmaps.
void scroll_linked_bitmaps(int32_t mode, obj_rec* object, int32_t v, int32_t h) {
  const image_rec* r = bitmap_object_record(object);
  if (g_linked || !r) return;
  g_linked = true;
  const int32_t links[2] = {r->sync[0], r->sync[1]};
  for (int k = 0; k < 2; ++k) {
    obj_rec* p = bitmap_partner(links[k]);
    for (int n = 0; p && p != object && n < kLinkDepth; ++n) {
      (void)ScrollWindow(mode, nullptr, p, v, h);
      (void)httpd_msg(reinterpret_cast<intptr_t>(p), 12, 0);
      const image_rec* next = bitmap_object_record(p);
      p = next ? bitmap_partner(next->sync[k]) : nullptr;
    }
  }
  g_linked = false;
}

// The areas of a scrolled object: a window's own, a register's its rectangle
// until its tabs are laid out, any other object's work area.
void object_areas(obj_rec* object, area_rec* a) {
  clear_area_rec(a);
  if (object->typ == QE_FIRSTOBJECT) {
    (void)calc_window_areas(object, a);
  } else if (object->typ == QE_REGISTER) {
    const int had = test_state_flag(kFlagUnclipped);
    set_state_flag(kFlagUnclipped);
    QeRect r;
    if (object_visible_rect(object, &r)) a->rect[kAreaObject] = a->rect[kAreaInner] = a->rect[kAreaClient] = r;
    if (!had) clear_state_flag(kFlagUnclipped);
  } else {
    (void)calc_obj_work_area(object, a, -1, -1);
  }
}

// The object's area in the drawing origin's coordinates.
ScrollArea scroll_area(const QeRect& client, int32_t code, int32_t distance) {
  const DrawingState& s = drawing_state();
  return {client.x - s.origin_x, client.y - s.origin_y, client.w, client.h, code, distance};
}

void redraw_scrolled(obj_rec* object, window_rec* w, const QeRect& client, int32_t v_code, int32_t dv, int32_t h_code,
                     int32_t dh, int32_t colour) {
  const bool small = (dv == 0 || dv < client.h) && (dh == 0 || dh < client.w);
  const int32_t index = window_index(w);
  const bool buffered = get_window_buffer_mode(w->tree) != 0;
  const int had146 = test_state_flag(kFlagPartialRedraw);
  set_state_flag(kFlagPartialRedraw);
  if (small) {
    if (buffered) {
      update_transparent_window(&client, w, 1);
    } else {
      if (dv) (void)scroll_window_area(scroll_area(client, v_code, dv), index, colour);
      if (dh) (void)scroll_window_area(scroll_area(client, h_code, dh), index, colour);
    }
    g_last_redraw = 1;
  } else {
    if (!test_state_flag(kFlagNoScrollFill) && object->typ != QE_L_BOX && !buffered) {
      // The area goes blank at once; the regeneration paints it anew.
      DrawingState& s = drawing_state();
      const int32_t ox = s.origin_x, oy = s.origin_y;
      s.origin_x = s.origin_y = 0;
      fill_area(client.x, client.y, client.w, client.h, colour == -1 ? object_color(w->tree) : colour);
      s.origin_x = ox, s.origin_y = oy;
    }
    if (buffered) update_transparent_window(&client, w, 1);
    else (void)regenerate_window(index, client.x, client.y, client.w, client.h);
    g_last_redraw = 2;
  }
  if (!had146) clear_state_flag(kFlagPartialRedraw);
}

// A text list brings its scroll range up to date before it moves; a bar
// that comes or goes changes its work area.
void refresh_list_range(obj_rec* object, area_rec* areas, bool own) {
  const list_rec* l = list_of(object);
  if (!l || (object->attr & kAttrFixedBars) || !areas) return;
  QeRect client = areas->rect[kAreaClient];
  if (client.w < 0 || client.h < 0) return;  // no work area: nothing to measure the range by
  list_column* layout = list_column_layout(object, client);
  const int16_t elements = object->elements;
  list_update_scroll(object, &client, layout, l->tab_count);
  checked_free(layout);
  if (object->elements == elements) return;
  if (own) object_areas(object, areas);
  else areas->rect[kAreaClient] = client;
}

// The vertical bar of a text list shows the highest first line; outside cell
// editing the range counts whole rows only.
void list_bar_range(obj_rec* object, const area_rec* areas) {
  const list_rec* l = list_of(object);
  if (!l) return;
  const QeRect& client = areas->rect[kAreaClient];
  if (client.w < 0 || client.h < 0) return;
  (void)list_max_top_line(object, client);
  if (object->event_mode != 3) object->v_length = std::max(0, l->line_count - list_visible_rows(object, client, false));
}

// Arrow and page keys move an icon list's current item through the grid; a
// single-selection list's mark goes with it and the view follows. -46 with
// the item as the event's line when it moved, else -1.
int32_t move_icon_current(obj_rec* o, int32_t key) {
  ltext_rec* t = icon_list_of(o);
  if (!t || t->line_count <= 0) return -1;
  const bool columns = o->attr & QE_HORIZONTAL_SLIDER;
  const int32_t across = columns ? std::max(t->word[kIconRows], 1) : 1;
  const int32_t down = columns ? 1 : std::max(t->word[kIconColumns], 1);
  area_rec a;
  std::memset(&a, -1, sizeof a);
  const bool placed = calc_obj_work_area(o, &a, -1, -1) == 0;
  const QeRect view = placed ? a.rect[kAreaClient] : QeRect{0, 0, o->width, o->height};
  // A page is what the view shows: its rows, or its columns in column flow.
  const int32_t page = columns ? std::max(view.w / std::max(t->word[kIconPitchX], 1), 1) * across
                               : std::max(view.h / std::max(t->word[kIconPitchY], 1), 1) * down;
  int32_t step = 0;
  switch (key) {
    case kKeyLeft: step = -across; break;
    case kKeyRight: step = across; break;
    case kKeyUp: step = -down; break;
    case kKeyDown: step = down; break;
    case kKeyPageUp: step = -page; break;
    case kKeyPageDown: step = page; break;
    default: return -1;
  }
  const int32_t before = std::max(icon_list_current(o), 0);
  if (t->marks && !(o->handle & QE_MULTIPLE)) std::memset(t->marks, 0, size_t(t->line_count / 8 + 1));
  const int32_t item = set_icon_list_current(o, before + step);
  if (t->marks) t->marks[item >> 3] = uint8_t(t->marks[item >> 3] | (1u << (item & 7)));
  int32_t h = o->h_pos, v = o->v_pos;
  if (placed && icon_list_scroll_to(o, item, &a, &h, &v) != -1) (void)ScrollWindow(0, nullptr, o, v, h);
  for (int32_t i : {before, item}) (void)draw_icon_list(o, nullptr, nullptr, i, 1);
  if (item == before) return -1;
  event_position().line = item;
  return kFocusChangedEvent;
}

// One press of a frame arrow scrolls an icon list by about an item.
void icon_arrow_steps(const obj_rec* o, int32_t* v_step, int32_t* h_step) {
  const ltext_rec* t = o->typ == QE_I_BOX ? icon_list_of(o) : nullptr;
  if (!t) return;
  *v_step = std::max(t->word[kIconPitchY] - 1, 1);
  *h_step = std::max(t->word[kIconPitchX] + 1, 1);
}

}  // namespace

int32_t last_scroll_redraw() { return g_last_redraw; }

int32_t ScrollWindow(int32_t mode, area_rec* given, obj_rec* object, int32_t v_pos, int32_t h_pos) {
  if (!valid(object) || object == g_scrolling) return 0;
  window_rec* w = find_window_of_obj(object);
  bool on_screen = shown(w, object);
  v_pos = std::max(v_pos, 0), h_pos = std::max(h_pos, 0);
  draw_env* env = alloc_env();
  char line[96];
  std::snprintf(line, sizeof line, "\x0cScrollWindow(%d,%d,%d,%d)", int(tree_head(object)->name), int(object->name),
                int(v_pos), int(h_pos));
  trace(line);
  const int had59 = test_state_flag(kFlagScrolling);
  set_state_flag(kFlagScrolling);
  if (test_state_flag(kFlagLayout)) on_screen = false;
  area_rec* own = given ? nullptr : static_cast<area_rec*>(mem_alloc(sizeof(area_rec)));
  area_rec* areas = given ? given : own;
  if (own) object_areas(object, own);
  if (object->typ == QE_L_BOX) refresh_list_range(object, areas, own != nullptr);
  if (object->typ == QE_I_BOX) {  // the ranges of the content as laid out in these areas
    (void)layout_icon_list(object, areas);
    clamp_list_view(object, areas);
  }
  const ViewPositions now = positions_of(object);
  const int32_t v0 = now.v, h0 = now.h;
  const int32_t v_range = std::max(0, now.v_range), h_range = std::max(0, now.h_range);
  v_pos = std::min(v_pos, v_range), h_pos = std::min(h_pos, h_range);
  const int32_t v_step = step_of(now.v_step), h_step = step_of(now.h_step);
  // A bitmap whose task draws it only has its view reported.
  const bool task_draws = object->typ == QE_BITMAP && (object->handle & kHandleReportsView);
  int32_t colour = object->color == 255 ? -1 : object->color;
  const int32_t v_code = v_pos < v0 ? kEventWindowUp : v_pos > v0 ? kEventWindowDown : 0;
  const int32_t h_code = h_pos < h0 ? kEventWindowLeft : h_pos > h0 ? kEventWindowRight : 0;
  if (v_code == kEventWindowDown) set_state_flag(kFlagScrollDown);
  if (on_screen && select_window_area(object, 0) == 0) (void)clip_to_object(object);
  const bool changed = v_code || h_code;
  bool register_moved = false;
  if (changed) {
    const int16_t elements = object->elements;
    if (object->typ == QE_REGISTER) {
      set_register_offset(object, h_pos, v_pos);
      register_moved = true;
    } else if (image_rec* r = bitmap_object_record(object)) {
      r->scroll_y = v_pos, r->scroll_x = h_pos;
    } else {
      object->v_pos = v_pos, object->h_pos = int16_t(h_pos);
    }
    const int32_t dv = std::abs(v_pos - v0) * v_step, dh = std::abs(h_pos - h0) * h_step;
    g_scrolling = object;
    bool list_part = false;
    const QeRect client = areas ? areas->rect[kAreaClient] : QeRect{};
    const int32_t dx = h_code == kEventWindowLeft ? dh : h_code == kEventWindowRight ? -dh : 0;
    const int32_t dy = v_code == kEventWindowUp ? dv : v_code == kEventWindowDown ? -dv : 0;
    if (on_screen && areas) {
      if (task_draws) {
        // its task draws the picture; it hears of the new view below
      } else if (object->elements != elements) {
        (void)obj_draw(object, tree_head(object));
        g_last_redraw = 3;
      } else {
        // A list's kept rows move in the browsers, which then get what was
        // uncovered alone instead of the window.
        list_part = object->typ == QE_L_BOX && get_window_buffer_mode(w->tree) == 0 &&
                    httpd_scroll_list(object, client, dx, dy);
        const WebReportsHeld held(list_part);
        redraw_scrolled(object, w, client, v_code, dv, h_code, dh, colour);
      }
      const bool v_bar = v_code && (object->elements & kElementVBar), h_bar = h_code && (object->elements & kElementHBar);
      if (v_bar) {
        if (object->typ == QE_L_BOX) list_bar_range(object, areas);
        draw_object_scroll_bar(object, areas, 0x20000);
      }
      if (h_bar) draw_object_scroll_bar(object, areas, 0x10000);
      if (list_part) httpd_scroll_list_done(object, client, dx, dy, v_bar, h_bar);
    }
    if (task_draws) bitmap_zoom_origin(object);
    g_scrolling = nullptr;
    scroll_linked(mode, object, v_pos, h_pos, v_code != 0, h_code != 0);
    scroll_linked_bitmaps(mode, object, v_pos, h_pos);
  }
  if (object->typ == QE_REGISTER) process_hover();
  if (object->typ == QE_L_BOX) cell_edit_follow_scroll(object);
  (void)mem_free(own);  // a block the heap refuses is reported and kept
  if (!had59) clear_state_flag(kFlagScrolling);
  clear_state_flag(kFlagScrollDown);
  free_env(env);
  trace("\x9dScrollWindow() done");
  if (!register_moved) return 0;
  httpd_register_slider_msg(object, v_pos - v0, h_pos - h0, 0);
  if (object->handle & kHandleReportScroll)
    (void)post_task_event(current_task(), tree_head(object)->name, kScrollEvent, 0, -1, -1, -1, object->name,
                          h_pos, v_pos, -1);
  return 1;
}

int32_t scroll_view_event(int32_t* x, int32_t* y, obj_rec* object, area_rec* areas) {
  if (!valid(object) || !x || !y) return -1;
  window_rec* w = find_window_of_obj(object);
  if (!shown(w, object)) return -1;
  if (object->typ == QE_I_BOX) {
    const ltext_rec* t = icon_list_of(object);
    if (!t || t->line_count <= 0) return -1;
  }
  int32_t key = 0;
  if (peek_input_code() != -1) {
    key = read_input_record() & ~(0x20000 | 0x40000);
    if (key == 32 || key == 160 || key == 0x3000 || key == 12351)
      return (object->typ == QE_L_BOX || object->typ == QE_I_BOX) && (object->handle & 0x40) ? -1
                                                                                            : kToggleButtonEvent;
    if (key == kReturn) return kActivateButtonEvent;
    if (!is_pointer_key(key)) {
      (void)post_task_event(current_task(), tree_head(object)->name, kKeyEvent, key, -1, -1, -1, object->name, -1,
                            -1, -1);
      return -1;
    }
  }
  const int32_t tree_number = tree_head(object)->name, number = object->name;
  draw_env* env = alloc_env();
  int32_t code = -1;
  if (!(object->handle & kHandleTakesKeys)) {
    switch (key) {
      case kKeyLeft: code = kEventWindowLeft; break;
      case kKeyUp: code = kEventWindowUp; break;
      case kKeyRight: code = kEventWindowRight; break;
      case kKeyDown: code = kEventWindowDown; break;
      case kKeyPageUp: key = kKeyWheelUp; break;
      case kKeyPageDown: key = kKeyWheelDown; break;
      default: break;
    }
  }
  if (object->typ == QE_I_BOX && key && key != kKeyWheelUp && key != kKeyWheelDown) {
    code = move_icon_current(object, key);
    free_env(env);
    return code;
  }
  bool first_repeat = true;
  for (;;) {
    const ViewPositions now = positions_of(object);
    int32_t v = now.v, h = now.h;
    const int32_t v_before = v;
    if (code == -1 || !key) code = FrameEventProc(areas, object, now.v_range, &v, now.h_range, &h, x, y, key, 0);
    const bool wheel = key == kKeyWheelUp || key == kKeyWheelDown;
    int32_t v_step = wheel && object->typ == QE_REGISTER ? kWheelRegisterStep : kPixelStep, h_step = v_step;
    icon_arrow_steps(object, &v_step, &h_step);
    if (v == v_before) {
      if (code == kEventWindowUp) v -= v_step;
      if (code == kEventWindowDown) v += v_step;
    }
    if (code == kEventWindowLeft) h -= h_step;
    if (code == kEventWindowRight) h += h_step;
    if (window_event_mode != 1 && code <= kEventWindowLeft && code >= kEventHSlider) {
      (void)ScrollWindow(0, nullptr, object, v, h);
      object = find_obj(tree_number, number);
      if (!object) break;
    }
    if (key || code == -1 || code == kEventWindowInside) break;
    if (code < kEventWindowDown || code > kEventWindowLeft) break;
    // A held arrow repeats, the first time only after a pause.
    int32_t px = *x, py = *y;
    obj_rec* o = object;
    const int32_t held = wait_while_pressed(first_repeat ? kFirstRepeatMs : kRepeatMs, &px, &py, &o, nullptr);
    first_repeat = false;
    object = o;
    if (!held || !object) break;
    *x = px, *y = py;
    code = -1;
  }
  pressed_frame_part = 0;
  pressed_frame_object = nullptr;
  if (!(pointer_button_word() & 1)) release_pressed_object();
  if (object && areas) draw_frame_button(code, areas, object);
  free_env(env);
  return code;
}

int32_t scroll_view_pointer(obj_rec* object) {
  if (!valid(object)) return -1;
  area_rec a;
  object_areas(object, &a);
  int32_t x = pointer_position().x, y = pointer_position().y;
  (void)scroll_view_event(&x, &y, object, &a);
  return -1;
}

}  // namespace qe
