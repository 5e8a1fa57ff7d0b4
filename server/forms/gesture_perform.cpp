// Performing gestures: waiting for one on a pressed object, swiping with the
// finger and coasting after it, pinch zoom of lists and graphic boxes, and
// the views linked to a zoomed one.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "server/vector/gbox/hit_test.h"
#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/obj_visible.h"
#include "server/core/pointer_grab.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/request_loop.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/window_queries.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/gestures.h"
#include "server/forms/object_event.h"
#include "server/forms/standin_pressing.h"
#include "server/render/registers/register_layout.h"
#include "server/win32/pointer_confine.h"
#include "server/forms/view_scroll.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/object_fonts.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/render/hit_object.h"
#include "server/render/object_redraw.h"
#include "server/text/font_cache.h"
#include "server/objects/area_rec.h"
#include "server/objects/window_areas.h"
#include "server/vector/geometry.h"
#include "server/vector/gbox/pinch_view.h"
#include "server/vector/gbox/set_view.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/web/web_display.h"

namespace qe {
namespace {

constexpr int16_t kSwipeV = 0x100, kSwipeH = 0x800;
constexpr uint32_t kHandleSelectable = 0x1, kHandleReports = 0x8;
constexpr int32_t kWaitLimitMs = 100, kLineWaitLimitMs = 10000;
constexpr int32_t kFifoBytes = 2800;
constexpr int32_t kZoomFull = 10000;

void trace(const char* text) { proto_obj_event(text, nullptr, 0); }

list_rec* list_of(const obj_rec* o) {
  const RscGlobals& g = rsc();
  if (!o || o->typ != QE_L_BOX || o->structur < 0 || o->structur >= g.list_count || !g.lists) return nullptr;
  return &g.lists[o->structur];
}
gbox_rec* gbox_of(const obj_rec* o) {
  const RscGlobals& g = rsc();
  if (!o || o->typ != QE_G_BOX || o->structur < 0 || o->structur >= g.gbox_count || !g.gboxes) return nullptr;
  return &g.gboxes[o->structur];
}

// The object a link word names: top bit set, the number in the low 16 bits.
obj_rec* linked(const obj_rec* o, int32_t link) {
  if (link == -1 || !(uint32_t(link) & 0x80000000u)) return nullptr;
  const int16_t number = int16_t(link & 0xFFFF);
  for (obj_rec* r = tree_head(const_cast<obj_rec*>(o)) + 1; r->typ != QE_END_OF_TREE; ++r)
    if (r->name == number) return r;
  return nullptr;
}
int32_t link_of(const obj_rec* o, int32_t axis) {
  const int k = axis == kSwipeV ? 0 : 1;
  if (const list_rec* l = list_of(o)) return l->sync[k];
  if (const gbox_rec* g = gbox_of(o)) return g->sync[k];
  return -1;
}
obj_rec* container(const obj_rec* o) {
  if (o->refer_to_obj < 0) return nullptr;
  for (obj_rec* r = tree_head(const_cast<obj_rec*>(o)) + 1; r->typ != QE_END_OF_TREE; ++r)
    if (r->name == o->refer_to_obj) return r;
  return nullptr;
}

void pump() { (void)pump_pointer_events(nullptr, nullptr, pointer_mode()); }
bool pointer_down() { return pointer_button_word() != 0; }
void poll() {
  if (main_loop_hooks().poll_input) main_loop_hooks().poll_input();
}
void wait_pressed() {
  set_state_flag(kFlagPressedWaiting);
  wait_for_event(-1);
  clear_state_flag(kFlagPressedWaiting);
}

bool scrolls(const obj_rec* o, bool v, bool h) {
  return (!v || (o->elements & kSwipeV)) && (!h || (o->elements & kSwipeH));
}

// An object in a group that keeps a swipe across its own axis to itself.
bool keeps_gesture(obj_rec* o, bool v, bool h) {
  const bool horizontal = h && !v, vertical = v && !h;
  if (o->typ == QE_ETEXT && horizontal) return true;
  if (o->typ == QE_SLIDER_BOX && ((horizontal && o->width > o->height) || (vertical && o->height > o->width)))
    return true;
  if (o->typ == QE_G_BOX) {
    const trail_sample* s0 = trail_at(0);
    if (s0 && find_g_element(o, s0->x, s0->y) != -1 && !in_swipe_register(o)) return true;
  }
  return false;
}

// The object a swipe scrolls; null when none.
obj_rec* swipe_target(obj_rec* o, int32_t g) {
  const bool v = g == kGestureVertical || g == kGestureDiagonal;
  const bool h = g == kGestureHorizontal || g == kGestureDiagonal;
  obj_rec* target = o;
  if (!scrolls(o, v, h) && (o->typ == QE_L_BOX || o->typ == QE_G_BOX)) {
    const bool use_v = (v && !h) || (g == kGestureDiagonal && !(o->elements & kSwipeV));
    obj_rec* l = linked(o, link_of(o, use_v ? kSwipeV : kSwipeH));
    if (l) target = l;
  }
  const bool straight = v != h;
  if (!(o->handle & kHandleSelectable) || (straight && !scrolls(target, v, h))) {
    if (o->refer_to_obj >= 0 && keeps_gesture(o, v, h)) return nullptr;
    obj_rec* last = nullptr;
    for (obj_rec* c = container(o); c; c = container(c)) {
      last = c;
      if ((c->handle & kHandleSelectable) && c->elements != 0) break;
    }
    if (last) target = last;
    else if (o->refer_to_obj >= 0) return nullptr;
  }
  return target;
}

struct Scroll {
  obj_rec* target;
  bool v, h;
  int32_t start_v = 0, start_h = 0;
  int32_t line_height = 1, char_width = 1;
};

void take_start(Scroll& s) {
  s.start_v = s.target->v_pos;
  s.start_h = s.target->h_pos;
}

void scroll_to(Scroll& s, int32_t v, int32_t h) { (void)ScrollWindow(0, nullptr, s.target, v, h); }

int32_t frame_interval_ms() {
  const GestureState& g = gesture_state();
  if (g.browsers <= 0) return 10;
  return g.unacknowledged <= 10 ? 40 : g.unacknowledged <= 20 ? 60 : 80;
}

// Follows the finger until it is lifted; false when the target vanished.
void follow(Scroll& s) {
  for (;;) {
    const PointerTrail& t = pointer_trail();
    const trail_sample* s0 = trail_at(0);
    const trail_sample* sl = trail_at(t.count - 1);
    if (s0 && sl) {
      const int32_t dy = s.v ? (sl->y - s0->y) / s.line_height : 0;
      const int32_t dx = s.h ? (sl->x - s0->x) / s.char_width : 0;
      if (dx || dy) scroll_to(s, s.start_v + dy, s.start_h - dx);
    }
    if (!pointer_down()) return;
    wait_pressed();
    poll();
    pump();
    if (pointer_trail().count > 90) trim_pointer_trail(80, 5);
  }
}

int32_t axis_speed(int32_t i, int32_t last, int axis) {
  const trail_sample* a = trail_at(i);
  const trail_sample* b = trail_at(last);
  if (!a || !b) return 0;
  return sample_speed(*a, *b, axis);
}

// Coasts after the release; true when a new press takes the finger again.
bool coast(Scroll& s) {
  const PointerTrail& t = pointer_trail();
  const int32_t last = t.count - 1;
  if (last < 1) return false;
  int32_t vx = 0, vy = 0;
  int32_t from = -1;
  for (int32_t i = last - 1; i >= 0; --i)
    if (t.samples[last].tick - t.samples[i].tick > 100) {
      from = i;
      break;
    }
  if (from >= 0) {
    vx = axis_speed(from, last, 0);
    vy = axis_speed(from, last, 1);
  } else if (t.samples[0].tick != t.samples[last].tick) {
    auto whole = [&](int32_t d) { return d > 0 ? 1000 : d < 0 ? -1000 : 0; };
    vx = whole(t.samples[last].x - t.samples[0].x);
    vy = whole(t.samples[last].y - t.samples[0].y);
  }
  if (!s.h) vx = 0;
  if (!s.v) vy = 0;
  vx = std::clamp(vx, -1000, 1000);
  vy = std::clamp(vy, -1000, 1000);
  const int32_t hdir = vx > 100 ? 1 : vx < -100 ? -1 : 0;
  const int32_t vdir = vy > 100 ? 1 : vy < -100 ? -1 : 0;
  const trail_sample end = t.samples[last];
  pointer_trail().count = 0;
  int32_t sx = std::abs(vx), sy = std::abs(vy);
  const int32_t duration = std::min(std::max(sx, sy) / 2 + 500, 1500);
  sy /= s.line_height;
  sx /= s.char_width;
  take_start(s);
  const uint32_t t0 = qe_get_uticks();
  int32_t last_ox = 0, last_oy = 0;
  GestureState& g = gesture_state();
  while (hdir != 0 || vdir != 0) {
    const int32_t elapsed = int32_t((qe_get_uticks() - t0) / 1000);
    if (elapsed > duration) break;
    const int32_t ox = kinetic_offset(duration, elapsed, sx), oy = kinetic_offset(duration, elapsed, sy);
    if (ox != last_ox || oy != last_oy) {
      const int32_t interval = frame_interval_ms();
      const uint32_t before = qe_get_ticks();
      g.frame_interval = interval;
      scroll_to(s, s.start_v + oy * vdir, s.start_h - ox * hdir);
      g.frame_interval = 0;
      char line[48];
      std::snprintf(line, sizeof line, "sleep_mode = %d ms",
                    std::clamp(interval - int32_t(qe_get_ticks() - before), 0, interval));
      trace(line);
      last_ox = ox, last_oy = oy;
    }
    poll();
    pump();
    if (pointer_down()) {
      PointerTrail& p = pointer_trail();
      if (p.samples) {
        p.samples[0] = p.samples[1] = end;
        p.count = 2;
      }
      return scrolls(s.target, s.v, s.h);
    }
    wait_pressed();
  }
  return false;
}

int32_t swipe(obj_rec* o, int32_t g) {
  obj_rec* target = swipe_target(o, g);
  if (!target) return 0;
  const int16_t t = target->typ;
  if (t != QE_BITMAP && t != QE_REGISTER && t != QE_L_BOX && t != QE_I_BOX && t != QE_G_BOX) return 0;
  if (!(target->elements & (kSwipeV | kSwipeH))) return 0;
  Scroll s{target, (target->elements & kSwipeV) != 0, (target->elements & kSwipeH) != 0};
  if (t == QE_L_BOX) {
    s.line_height = std::max(obj_line_height(target), 1);
    s.char_width = std::max(drawing_state().cell_width, 1);
  }
  take_start(s);
  const trail_sample* s0 = trail_at(0);
  if (!s0) return 0;
  const DrawingState& d = drawing_state();
  if (!point_in_box(QeRect{o->x, o->y, o->width, o->height}, s0->x - d.origin_x, s0->y - d.origin_y)) return 0;
  do {
    follow(s);
  } while (coast(s) && (take_start(s), true));
  gesture_state().last_end = qe_get_ticks();
  return g;
}

void end_list_zoom(obj_rec* o) {
  if (o->zoom == kZoomFull) store_obj_zoom(o, 0);
  if (o->typ == QE_L_BOX) {
    sync_linked_zoom(o, kSwipeV);
    sync_linked_zoom(o, kSwipeH);
  }
  (void)httpd_msg(reinterpret_cast<intptr_t>(o), 12, 0);
  window_rec* w = find_window_of_obj(o);
  ListSelectSource src;
  src.type = o->typ == QE_G_BOX ? 21 : 6;
  src.tree = w && w->tree ? w->tree->name : -1;
  src.number = o->name;
  src.zoom = o->zoom;
  if (o->typ == QE_G_BOX) {
    src.x = o->x, src.y = o->y, src.w = o->width, src.h = o->height;
  }
  const int times = o->typ == QE_G_BOX ? 1 : 2;
  for (int i = 0; i < times; ++i) post_list_select_event(src);
}

// The line height and character width of a text list at zoom z: its font is
// loaded at that size (the zoom it has now must not count twice). An icon
// list moves by pixels.
void zoomed_cell(obj_rec* o, int32_t z, int32_t* lh, int32_t* cw) {
  *lh = *cw = 1;
  if (o->typ != QE_L_BOX) return;
  const int32_t saved_zoom = o->zoom;
  const FontState before = font_state();
  o->zoom = z;
  *lh = std::max(obj_line_height(o), 1);
  (void)select_obj_font(o, -1, -1);
  const FontState& f = font_state();
  *cw = std::max(f.char_width > 0 ? f.char_width : f.height / 2, 1);
  restore_font_state(before);
  o->zoom = saved_zoom;
}

void list_zoom(obj_rec* o) {
  GestureState& g = gesture_state();
  int32_t zoom0 = get_obj_zoom(o);
  if (zoom0 == 0) zoom0 = kZoomFull;
  auto centre = [&](int32_t* x, int32_t* y) {
    if (g.two_contacts_on) {
      *x = (g.two.x1 + g.two.x2) / 2, *y = (g.two.y1 + g.two.y2) / 2;
    } else {
      *x = pointer_position().x, *y = pointer_position().y;
    }
  };
  int32_t cx0 = 0, cy0 = 0;
  centre(&cx0, &cy0);
  const int32_t line0 = o->v_pos, col0 = o->h_pos;
  for (;;) {
    int32_t z = g.pinch_ratio ? int32_t(int64_t(zoom0) * g.pinch_ratio / kZoomFull) : zoom0;
    z = std::clamp(z, 5000, 30000);
    if (o->typ == QE_I_BOX && z < kZoomFull) z = kZoomFull;
    int32_t line = o->v_pos, col = o->h_pos;
    if (g.two_contacts_on) {
      int32_t lh = 1, cw = 1;
      zoomed_cell(o, z, &lh, &cw);
      int32_t cx = 0, cy = 0;
      centre(&cx, &cy);
      line = std::clamp((cy - cy0) / lh + line0, 0, std::max(o->v_length, 0));
      col = std::clamp(col0 - (cx - cx0) / cw, 0, std::max<int32_t>(o->h_length, 0));
    }
    if (z != o->zoom || line != o->v_pos || col != o->h_pos) {
      store_obj_zoom(o, z);
      o->v_pos = line;
      o->h_pos = int16_t(col);
      set_state_flag(kFlagZoomRedraw);
      _obj_draw(o);
      clear_state_flag(kFlagZoomRedraw);
    }
    poll();
    pump();
    if (!pointer_down()) break;
    if (g.touch_contacts == 1 || g.pinch_ratio == 0) {
      if (o->typ == QE_L_BOX) {
        sync_linked_zoom(o, kSwipeV);
        sync_linked_zoom(o, kSwipeH);
      }
      zoom0 = o->zoom ? o->zoom : kZoomFull;
      while (pointer_down() && (g.touch_contacts == 1 || g.pinch_ratio == 0)) {
        wait_for_event(-1);
        pump();
      }
      if (!pointer_down()) break;
    } else {
      wait_for_event(-1);
    }
  }
  end_list_zoom(o);
}

// A graphic box zooms about the pinch centre: its view follows through set_g_view.
void gbox_zoom(obj_rec* o) {
  GestureState& g = gesture_state();
  int32_t zoom0 = o->zoom == 0 ? kZoomFull : o->zoom < 100 ? 100 : o->zoom;
  o->zoom = zoom0;
  const gbox_rec* box = gbox_of(o);
  area_rec a{};
  const bool viewed = box && (box->stored[kGboxViewType] & 0xf) <= kViewIsotrop &&
                      calc_obj_work_area(o, &a, -1, -1) >= 0 && a.rect[kAreaClient].w > 0 &&
                      a.rect[kAreaClient].h > 0;
  const QeRect work = a.rect[kAreaClient];
  PinchAxis axis[2];
  int32_t centre[2] = {}, fixed[2] = {};
  int64_t d0 = 0;
  auto anchor = [&] {
    int32_t cx = pointer_position().x, cy = pointer_position().y;
    if (g.two_contacts_on) {
      cx = (g.two.x1 + g.two.x2) / 2, cy = (g.two.y1 + g.two.y2) / 2;
      d0 = int_sqrt(int64_t(g.two.x2 - g.two.x1) * (g.two.x2 - g.two.x1) +
                    int64_t(g.two.y2 - g.two.y1) * (g.two.y2 - g.two.y1));
    }
    centre[0] = cx - work.x, centre[1] = cy - work.y;
    for (int k = 0; k < 2; ++k) fixed[k] = pinch_fixed_point(axis[k], centre[k]);
  };
  if (viewed) {
    const int32_t* s = box->stored;
    axis[0] = {s[kGboxWholeRect], s[kGboxWholeRect + 2], s[kGboxViewRect], s[kGboxViewRect + 2], work.w};
    axis[1] = {s[kGboxWholeRect + 1], s[kGboxWholeRect + 3], s[kGboxViewRect + 1], s[kGboxViewRect + 3], work.h};
    anchor();
  }
  int32_t last[4] = {axis[0].view_pos, axis[1].view_pos, axis[0].view_size, axis[1].view_size};
  // The zoom word stays while the gesture runs: set_g_view keeps it.
  const bool was_gesture = test_state_flag(kFlagGestureRunning);
  set_state_flag(kFlagGestureRunning);
  for (;;) {
    int32_t z = zoom0 - kZoomFull + (g.pinch_ratio ? g.pinch_ratio : kZoomFull);
    if (g.two_contacts_on && d0 > 0) {
      const int64_t d = int_sqrt(int64_t(g.two.x2 - g.two.x1) * (g.two.x2 - g.two.x1) +
                                 int64_t(g.two.y2 - g.two.y1) * (g.two.y2 - g.two.y1));
      z = int32_t(std::min<int64_t>(int64_t(zoom0) * d / d0, INT32_MAX));
    }
    if (z > 0) o->zoom = z;
    if (viewed && z > 0) {
      int32_t whole[4], view[4];
      for (int k = 0; k < 2; ++k)
        pinch_axis(axis[k], z, fixed[k], centre[k], &whole[k], &whole[k + 2], &view[k], &view[k + 2]);
      if (!std::equal(view, view + 4, last)) {
        std::copy_n(view, 4, last);
        (void)set_g_view(o, -1, box->stored[kGboxViewType], whole[0], whole[1], whole[2], whole[3], view[0],
                         view[1], view[2], view[3]);
      }
    }
    poll();
    pump();
    if (!pointer_down() || g.touch_contacts < 1 || g.touch_contacts > 2) break;
    wait_for_event(-1);
  }
  if (!was_gesture) clear_state_flag(kFlagGestureRunning);
  sync_linked_zoom(o, kSwipeV);
  sync_linked_zoom(o, kSwipeH);
  end_list_zoom(o);
}

void zoom(obj_rec* o) {
  if (pointer_grab().active) return;
  GestureState& g = gesture_state();
  if (o->typ == QE_L_BOX || o->typ == QE_I_BOX) {
    list_zoom(o);
  } else if (o->typ == QE_G_BOX && !(o->attr & 0x800)) {
    gbox_zoom(o);
  } else {
    while (pointer_down() && g.touch_contacts <= 2) {
      wait_for_event(-1);
      pump();
    }
  }
}

// Hands samples a gesture did not use back to the mode's fifo, so the press
// is handled as an ordinary press.
void give_back(int32_t start_count) {
  PointerTrail& t = pointer_trail();
  if (!t.samples || t.count <= start_count) return;
  const int32_t mode = pointer_mode() == kPointerTouch ? kPointerTouch : kPointerMouse;
  void*& fifo = mode_fifo(mode);
  if (!fifo) fifo = qe_fifo_create(kFifoBytes);
  if (fifo)
    for (int32_t i = start_count; i < t.count; ++i)
      if (qe_fifo_write(fifo, &t.samples[i], sizeof(trail_sample)) != long(sizeof(trail_sample))) break;
  t.count = start_count;
}

// The reasons a press gets no gesture at all.
bool no_gesture(obj_rec* o, int32_t x, int32_t y) {
  if (is_button_like(o->typ) || gesture_state().in_progress) return true;
  if (o->typ == QE_G_BOX && !in_swipe_register(o) &&
      (find_g_element(o, x, y) != -1 || ((o->attr & 0x800) && (o->handle & kHandleReports))))
    return true;
  const int32_t mode = pointer_mode();
  if (mode != kPointerTouch && (o->typ == QE_L_BOX || o->typ == QE_I_BOX) &&
      ((o->handle & 0x80080) || o->event_mode > 1))
    return true;
  window_rec* w = find_window_of_obj(o);
  return w && w->tree && w->tree->event_mode != 0;
}

bool pointer_in_work_area(obj_rec* o, int32_t x, int32_t y) {
  const DrawingState& d = drawing_state();
  const int32_t wx = x - d.origin_x, wy = y - d.origin_y;
  if (o->typ == QE_REGISTER) {
    const register_layout* l = laid_out_register(o);
    return !l || point_in_box(in_window(*l, l->page_rect), wx, wy);
  }
  const bool swiping = o->typ == QE_L_BOX || o->typ == QE_G_BOX || o->typ == QE_I_BOX || o->typ == QE_BITMAP;
  if (!swiping || !(o->elements & (kSwipeV | kSwipeH))) return true;
  return point_in_box(QeRect{o->x, o->y, o->width, o->height}, wx, wy);
}

}  // namespace

int32_t WaitForGesture(obj_rec* o, int32_t x, int32_t y) {
  if (!o) return 0;
  const int32_t start_count = pointer_trail().count;
  const uint32_t buttons = pointer_button_word();
  const int32_t px = pointer_position().x, py = pointer_position().y;
  const uint32_t start = qe_get_ticks();
  if (no_gesture(o, x, y) || !pointer_in_work_area(o, x, y)) return 0;
  const int32_t limit = (o->typ == QE_H_LINE || o->typ == QE_V_LINE) ? kLineWaitLimitMs : kWaitLimitMs;
  trace("WaitForGesture()");
  const int32_t mode = pointer_mode();
  GestureState& g = gesture_state();
  int32_t result = 0;
  const PointerTrail& t = pointer_trail();
  if (t.samples && (mode == kPointerMouse || mode == kPointerTouch) &&
      (t.count < 3 || t.samples[t.count - 1].tick - t.samples[1].tick < limit) && classify_gesture() == 0) {
    const int32_t count = t.count;
    while (t.count == count && (pointer_button_word() & kButtonLeft) && g.pinch_ratio == 0) {
      if (int32_t(qe_get_ticks() - start) >= limit) {
        trace("WaitForGesture() = 0");
        return 0;
      }
      pump();
      wait_for_event(-1);
    }
    const uint32_t from = qe_get_ticks();
    if (g.pinch_ratio == 0 && trail_all_pressed())
      while (trail_all_pressed() && (pointer_button_word() & kButtonLeft) && classify_gesture() == 0 &&
             int32_t(qe_get_ticks() - from) < limit) {
        pump();
        wait_for_event(-1);
      }
    result = classify_gesture();
  }
  if (t.count > 1) {
    result = classify_gesture();
    const trail_sample* s0 = trail_at(0);
    const trail_sample* sl = trail_at(t.count - 1);
    if ((result == kGestureHorizontal && std::abs(sl->x - s0->x) < 4) ||
        (result == kGestureVertical && std::abs(sl->y - s0->y) < 4)) {
      trace("WaitForGesture() = 0");
      return 0;
    }
  }
  if (o->handle & kHandleSelectable) {
    if (o->typ == QE_V_LINE) return result == kGestureHorizontal ? result : 0;
    if (o->typ == QE_H_LINE) return result == kGestureVertical ? result : 0;
  }
  if (result != 0) result = DoGestureEvent(o);
  if (result == 0 && t.count > start_count) {
    give_back(start_count);
    set_cursor_pos(px, py);
    pointer_button_word() = buttons;
  }
  char line[64];
  const char* name = gesture_name(result);
  if (result == 0) std::snprintf(line, sizeof line, "WaitForGesture() = 0");
  else if (name) std::snprintf(line, sizeof line, "WaitForGesture() = %s", name);
  else std::snprintf(line, sizeof line, "WaitForGesture() = %d", int(result));
  trace(line);
  return result;
}

int32_t DoGestureEvent(obj_rec* o) {
  if (!o) return 0;
  int32_t g = classify_gesture();
  if (test_state_flag(kFlagGestureRunning)) return 0;
  trace("DoGestureEvent()");
  GestureState& s = gesture_state();
  set_state_flag(kFlagGestureRunning);
  s.in_progress = g;
  if (s.touch_contacts >= 2 || g == kGestureZoom) {
    g = kGestureZoom;
    zoom(o);
  } else if (g >= kGestureHorizontal && g <= kGestureDiagonal) {
    g = swipe(o, g);
  }
  clear_state_flag(kFlagGestureRunning);
  char line[48];
  std::snprintf(line, sizeof line, "DoGestureEvent() = %d\n", int(g));
  trace(line);
  return g;
}

void sync_linked_zoom(obj_rec* o, int32_t axis) {
  if (!o || (axis != kSwipeV && axis != kSwipeH)) return;
  const int32_t saved = error_word;
  obj_rec* start = o;
  // A chain that loops back elsewhere than to its start ends after one round.
  int32_t steps = tree_records(tree_head(o));
  for (obj_rec* r = linked(o, link_of(o, axis)); r && r != start && steps-- > 0; r = linked(r, link_of(r, axis))) {
    if (start->typ == QE_G_BOX && r->typ != QE_G_BOX) break;
    r->zoom = start->zoom;
    if (axis == kSwipeV) {
      r->v_pos = start->v_pos;
      r->v_length = start->v_length;
    } else {
      r->h_pos = start->h_pos;
      r->h_length = start->h_length;
    }
    _obj_draw(r);
  }
  error_word = saved;
}

}  // namespace qe
