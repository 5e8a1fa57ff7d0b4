#include "server/win32/touch_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qe {
namespace {

int32_t distance(const touch_point& a, const touch_point& b) {
  const int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
  return int32_t(std::sqrt(double(dx * dx + dy * dy)));
}

void set_unset(touch_point& p) {
  p.x = kTouchUnset;
  p.y = kTouchUnset;
}

void end_gesture(TouchState& s) {
  s.current_zoom = 0;
  s.last_window = 0;
  s.current_gesture = nullptr;
}

}  // namespace

TouchState& touch_state() {
  static TouchState state;
  return state;
}

void reset_touch_state() { touch_state() = TouchState{}; }

int32_t touch_index(int32_t id) {
  const TouchState& s = touch_state();
  for (int32_t i = 0; i < s.active_count; ++i)
    if (s.active[i].id == id) return i;
  return -1;
}

int32_t touch_enter(int32_t id, int32_t window, int32_t x, int32_t y) {
  TouchState& s = touch_state();
  if (s.active_count >= kMaxTouchPointers) return -1;
  const int32_t n = s.active_count;
  s.current[n].x = x;
  s.current[n].y = y;
  s.active[n] = {id, window};
  s.active_count = n + 1;
  std::copy(s.current, s.current + n + 1, s.start);
  return n;
}

void remove_active_pointer(int32_t id) {
  TouchState& s = touch_state();
  const int32_t i = touch_index(id);
  if (i < 0) return;
  // The position tables are indexed like the contacts: they move down too.
  std::copy(s.active + i + 1, s.active + s.active_count, s.active + i);
  std::copy(s.start + i + 1, s.start + s.active_count, s.start + i);
  std::copy(s.current + i + 1, s.current + s.active_count, s.current + i);
  --s.active_count;
  s.active[s.active_count] = {};
  set_unset(s.start[s.active_count]);
  s.current[s.active_count] = {};
}

void touch_leave(int32_t id) {
  TouchState& s = touch_state();
  if (const int32_t i = touch_index(id); i >= 0) set_unset(s.start[i]);
  remove_active_pointer(id);
  if (s.active_count < 2) end_gesture(s);
}

bool touch_move(int32_t id, int32_t x, int32_t y) {
  TouchState& s = touch_state();
  const int32_t i = touch_index(id);
  if (i < 0) return false;
  s.current[i].x = x;
  s.current[i].y = y;
  s.current[i].updated = 1;
  if (s.start[i].x == kTouchUnset && s.start[i].y == kTouchUnset) {
    s.start[i].x = x;
    s.start[i].y = y;
  }
  return true;
}

void update_touch_gesture() {
  TouchState& s = touch_state();
  if (s.active_count < 2) return;
  const int32_t d0 = distance(s.start[0], s.start[1]);
  if (d0 == 0) return;
  const int32_t d1 = distance(s.current[0], s.current[1]);
  const int32_t zoom = int32_t(int64_t(d1) * 10000 / d0);
  touch_gesture_record& g = s.gesture;
  s.current[0].zoom = zoom;
  g.zoom = zoom;
  g.min_x = g.max_x = s.current[0].x;
  g.min_y = g.max_y = s.current[0].y;
  for (int32_t i = 1; i < s.active_count; ++i) {
    g.min_x = std::min(g.min_x, s.current[i].x);
    g.max_x = std::max(g.max_x, s.current[i].x);
    g.min_y = std::min(g.min_y, s.current[i].y);
    g.max_y = std::max(g.max_y, s.current[i].y);
  }
  g.centre_x = int32_t((int64_t(g.min_x) + g.max_x) / 2);
  g.centre_y = int32_t((int64_t(g.min_y) + g.max_y) / 2);
  const int64_t start_dx = std::llabs(int64_t(s.start[0].x) - s.start[1].x);
  const int64_t start_dy = std::llabs(int64_t(s.start[0].y) - s.start[1].y);
  g.width_change = int32_t(std::llabs(int64_t(g.max_x) - g.min_x + 1) - start_dx);
  g.height_change = int32_t(std::llabs(int64_t(g.max_y) - g.min_y + 1) - start_dy);
  g.count = std::min(s.active_count, 2);
  s.current_gesture = &g;
  s.current_zoom = zoom;
}

}  // namespace qe
