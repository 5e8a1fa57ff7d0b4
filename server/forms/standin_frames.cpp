#include "server/forms/standin_frames.h"

#include <cstdlib>

#include "library/core/signals.h"
#include "library/core/heap.h"
#include "server/core/main_loop.h"
#include "server/core/obj_visible.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/pointer_input.h"
#include "server/core/pending_press.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_paths.h"
#include "server/forms/areas.h"
#include "server/render/hit_object.h"
#include "server/render/standin_hit_lists.h"
#include "server/win32/pointer_proc.h"
#include "server/forms/frame_ops.h"
#include "server/forms/resize_layout.h"
#include "server/objects/area_rec.h"
#include "server/render/sliders/scroll_bars.h"

namespace qe {
namespace {

constexpr uint32_t kDoubleClickMs = 400;
// A lost button-up must not hold the server: a frame button gives up then.
constexpr uint32_t kButtonLimitMs = 10000;

bool inside(const QeRect& r, int32_t x, int32_t y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }
}  // namespace

void (*arrow_held)() = nullptr;
bool press_button(obj_rec*, const QeRect& arrow, int32_t, int32_t*, int32_t) {
  if (arrow_held) arrow_held();
  int32_t x = 0, y = 0;
  (void)pump_pointer_events(&x, &y, pointer_mode());
  return inside(arrow, x, y);
}

int32_t SliderCursorEventProc(obj_rec*, const QeRect&, int32_t, int32_t*, int32_t) { return 0; }

int32_t& scroll_arrow_draws() {
  static int32_t n = 0;
  return n;
}
void draw_scroll_arrow(obj_rec*, const QeRect&, int32_t) { ++scroll_arrow_draws(); }

int32_t& scroll_bar_draws() {
  static int32_t n = 0;
  return n;
}
void (*scroll_bar_drawn)(obj_rec*) = nullptr;
void draw_object_scroll_bar(obj_rec* object, const area_rec* areas, int32_t mode) {
  ++scroll_bar_draws();
  if (object && areas) {
    const bool vertical = mode & 0x20000;
    (void)draw_scroll_bar(object, areas->rect[vertical ? kAreaVTrack : kAreaHTrack],
                          vertical ? object->v_length : object->h_length, vertical ? object->v_pos : object->h_pos,
                          &scroll_design_of(object), mode);
  }
  if (scroll_bar_drawn) scroll_bar_drawn(object);
}

}  // namespace qe
