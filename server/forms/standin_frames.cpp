#include "server/forms/standin_frames.h"

#include <cstdio>
#include <cstdlib>

#include "library/core/signals.h"
#include "library/core/heap.h"
#include "server/core/main_loop.h"
#include "server/core/obj_visible.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/server_proto.h"
#include "server/core/standin_pointer.h"
#include "server/core/window_stack.h"
#include "server/forms/frame_ops.h"
#include "server/forms/resize_layout.h"
#include "server/objects/area_rec.h"
#include "server/render/standin_frame_parts.h"

namespace qe {
namespace {

constexpr uint32_t kDoubleClickMs = 400;
// A lost button-up must not hold the server: a frame button gives up then.
constexpr uint32_t kButtonLimitMs = 10000;

bool inside(const QeRect& r, int32_t x, int32_t y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

}  // namespace

bool interactive_resize_running() { return false; }

std::vector<std::string>& proto_obj_event_lines() {
  static std::vector<std::string> lines;
  return lines;
}

void proto_obj_event(const char* format, const obj_rec*, long value) {
  char line[160];
  std::snprintf(line, sizeof line, format, value);
  proto_obj_event_lines().push_back(line);
  if (server_protocol_on()) write_protocol_line(line);
}

int32_t wait_pointer_release(int32_t* x, int32_t* y, int32_t) {
  const uint32_t start = qe_get_ticks();
  const int32_t mode = pointer_mode();
  const int32_t x0 = pointer_position().x, y0 = pointer_position().y;
  int32_t px = x0, py = y0;
  bool released = false, again = false;
  while (!again && qe_get_ticks() - start < kDoubleClickMs) {
    const int32_t held = pump_pointer_events(&px, &py, mode);
    // A press that moves away is a drag, not the start of a double click.
    if (held && !released && (std::abs(px - x0) > point_tolerance() || std::abs(py - y0) > point_tolerance())) break;
    if (!held) released = true;
    else if (released) again = true;
    if (!again) wait_for_event(-2);
  }
  if (x) *x = px;
  if (y) *y = py;
  return again ? 1 : 0;
}

int32_t hit_window_frame(const window_rec*, int32_t, int32_t) { return 0; }

int32_t window_at_point(int32_t x, int32_t y) {
  auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 1;) {
    const window_rec& w = stack[i];
    if (w.tree && inside({w.x, w.y, w.w, w.h}, x, y)) return w.window;
  }
  return 0;
}

bool press_button(obj_rec*, const QeRect& arrow, int32_t, int32_t*, int32_t) {
  int32_t x = 0, y = 0;
  (void)pump_pointer_events(&x, &y, pointer_mode());
  return inside(arrow, x, y);
}

int32_t SliderCursorEventProc(obj_rec*, const QeRect&, int32_t, int32_t*, int32_t) { return 0; }

int32_t ButtonEventProc(const QeRect& r, obj_rec*) {
  const uint32_t start = qe_get_ticks();
  int32_t x = 0, y = 0;
  while (pump_pointer_events(&x, &y, pointer_mode()) && qe_get_ticks() - start < kButtonLimitMs) wait_for_event(-2);
  return inside(r, x, y) ? 1 : 0;
}

int32_t ObjectEventProc(obj_rec*, int32_t, int32_t, int32_t) { return -1; }
int32_t object_area_at(obj_rec*, int32_t, int32_t) { return -1; }

int32_t& scroll_arrow_draws() {
  static int32_t n = 0;
  return n;
}
void draw_scroll_arrow(obj_rec*, const QeRect&, int32_t) { ++scroll_arrow_draws(); }

void set_g_view(obj_rec*, int32_t, const int32_t*) {}

int32_t& scroll_bar_draws() {
  static int32_t n = 0;
  return n;
}
void (*scroll_bar_drawn)(obj_rec*) = nullptr;
void draw_object_scroll_bar(obj_rec* object, const area_rec* areas, int32_t mode) {
  ++scroll_bar_draws();
  if (object && areas) {
    const bool vertical = mode & 0x20000;
    draw_scroll_bar(areas->rect[vertical ? kAreaVTrack : kAreaHTrack], task_frame_style(object),
                    vertical ? object->v_length : object->h_length, vertical ? object->v_pos : object->h_pos, mode);
  }
  if (scroll_bar_drawn) scroll_bar_drawn(object);
}

}  // namespace qe
