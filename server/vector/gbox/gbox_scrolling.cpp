#include "server/vector/gbox/gbox_scrolling.h"

#include <algorithm>
#include <cstdlib>

#include "library/core/signals.h"
#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/memory.h"
#include "server/core/poll_input.h"
#include "server/core/window_stack.h"
#include "server/core/pointer_input.h"
#include "server/core/special_keys.h"
#include "server/core/window_queries.h"
#include "server/forms/draw_env.h"
#include "server/forms/frame_events.h"
#include "server/forms/gestures.h"
#include "server/forms/press_wait.h"
#include "server/forms/view_scroll.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/objects/state_flag_scope.h"
#include "server/objects/window_areas.h"
#include "server/text/lists/list_events.h"
#include "server/vector/gbox/draw_call.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/set_view.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/gbox/view_state.h"
#include "server/web/web_display.h"

namespace qe {
namespace {

constexpr uint32_t kAttrRasterCache = 0x8;
constexpr int32_t kKeyTab = 9, kKeyBacktab = 29;
constexpr int kFlagOwnBars = 262, kFlagZooming = 301;
constexpr int32_t kFlagsKeptInType = 0x400000;
constexpr int32_t kArrowFrameIntervalMs = 100;
constexpr int32_t kSlowStepMs = 50, kMaxFactor = 3;

bool is_arrow(int32_t code) { return code >= kEventWindowDown && code <= kEventWindowLeft; }
bool is_slider(int32_t code) { return code == kEventVSlider || code == kEventHSlider; }

class FrameScroll {
 public:
  FrameScroll(obj_rec* o, area_rec* areas)
      : o_(o), box_(gbox_of_object(o)), areas_(areas), tree_(tree_head(o)->name), number_(o->name) {}
  int32_t run(int32_t* x, int32_t* y);

 private:
  int32_t frame_code(int32_t key, int32_t* x, int32_t* y, int32_t* v, int32_t* h);
  bool key_only(int32_t key);
  void step(int32_t code, int32_t v, int32_t h);
  void arrow_origin(int32_t code, int32_t* ox, int32_t* oy) const;
  void slider_origin(int32_t code, int32_t v, int32_t h, int32_t* ox, int32_t* oy) const;
  void apply(int32_t code, int32_t ox, int32_t oy);
  int32_t visible(int axis) const;
  bool wait_next(int32_t code, int32_t* x, int32_t* y);
  bool relookup();
  void finish(int32_t code, int32_t result);

  obj_rec* o_;
  gbox_rec* box_;
  area_rec* areas_;
  int32_t tree_, number_;
  bool attr_added_ = false;
  int32_t arrow_steps_ = 0;
  uint32_t change_ms_ = 0;
  uint32_t tick_ = 0;
};

// Keys other than the frame's go to the window's task; true when one did.
bool FrameScroll::key_only(int32_t key) {
  if (key == kKeyTab || key == kKeyBacktab || is_pointer_key(key)) return false;
  window_rec* w = find_window_of_obj(o_);
  (void)post_task_event(w ? w->task : -1, tree_, kKeyEvent, key, -1, -1, -1, tree_, -1, -1, -1);
  return true;
}

int32_t FrameScroll::frame_code(int32_t key, int32_t* x, int32_t* y, int32_t* v, int32_t* h) {
  const GboxViewState& st = gbox_view_state(box_);
  *v = st.scroll_pos[0], *h = st.scroll_pos[1];
  if (key == kKeyPageUp || key == kKeyPageDown) {
    const int32_t page = areas_->rect[kAreaClient].h;
    *v = key == kKeyPageUp ? std::max(*v - page, 0) : std::min(*v + page, std::max(st.scroll_range[0], 0));
    return kEventVSlider;
  }
  // The frame works in screen coordinates here, as the areas are.
  DrawingState& d = drawing_state();
  const int32_t saved_x = d.origin_x, saved_y = d.origin_y;
  d.origin_x = d.origin_y = 0;
  const int32_t code = FrameEventProc(areas_, o_, st.scroll_range[0], v, st.scroll_range[1], h, x, y, key, 0);
  d.origin_x = saved_x, d.origin_y = saved_y;
  if (code == kEventVSliderDragged) return kEventVSlider;
  if (code == kEventHSliderDragged) return kEventHSlider;
  return code;
}

void FrameScroll::arrow_origin(int32_t code, int32_t* ox, int32_t* oy) const {
  int32_t z[4];
  gbox_zoom_pairs(box_, &z[0], &z[1], &z[2], &z[3]);
  const int32_t px = kGboxArrowStepPx * (arrow_steps_ == 0 ? 1 : gbox_arrow_factor(change_ms_));
  const bool horizontal = code == kEventWindowLeft || code == kEventWindowRight;
  const int32_t sign = code == kEventWindowRight || code == kEventWindowUp ? 1 : -1;
  const int axis = horizontal ? 0 : 1;
  int32_t* origin = horizontal ? ox : oy;
  const int64_t moved = int64_t(*origin) + sign * (int64_t(px) * z[2 * axis + 1] / std::max(z[2 * axis], 1));
  *origin = moved == *origin ? *origin + sign : int32_t(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
}

// The scroll positions count pixels from the picture's left and top edges.
void FrameScroll::slider_origin(int32_t code, int32_t v, int32_t h, int32_t* ox, int32_t* oy) const {
  const int32_t* s = box_->stored;
  const bool pixel_zoom = gbox_pixel_zoom(box_);
  if (code == kEventHSlider) {
    *ox = s[kGboxWholeRect] + (pixel_zoom ? h : gbox_scale_coord(box_, h, 2));
    return;
  }
  const int32_t range = gbox_view_state(box_).scroll_range[0];
  if (s[kGboxViewType] & kViewAlignBottom)
    *oy = s[kGboxWholeRect + 1] + s[kGboxWholeRect + 3] - 1 - (pixel_zoom ? v : gbox_scale_coord(box_, v, 3));
  else
    *oy = s[kGboxWholeRect + 1] + (pixel_zoom ? range - v : gbox_scale_coord(box_, range - v, 3));
}

// The picture units the work area shows along an axis, at most the whole picture.
int32_t FrameScroll::visible(int axis) const {
  int32_t z[4];
  gbox_zoom_pairs(box_, &z[0], &z[1], &z[2], &z[3]);
  const QeRect& work = areas_->rect[kAreaClient];
  const int64_t shown = int64_t(axis ? work.h : work.w) * z[2 * axis + 1] / std::max(z[2 * axis], 1);
  return int32_t(std::min<int64_t>(shown, box_->stored[kGboxWholeRect + 2 + axis]));
}

void FrameScroll::step(int32_t code, int32_t v, int32_t h) {
  if (is_slider(code) && !(o_->attr & kAttrRasterCache)) {
    // The box keeps its pixels while the slider moves, so steps only shift them.
    o_->attr |= kAttrRasterCache;
    attr_added_ = true;
    (void)draw_g_obj(o_, kDrawTargetBitmap, 0, kAllElements, nullptr, 0, nullptr, 0);
    // The browsers move what they have: it must be the box as it is now.
    (void)httpd_msg(reinterpret_cast<intptr_t>(o_), 12, 0);
  }
  const int32_t* s = box_->stored;
  int32_t ox = s[kGboxViewRect], oy = s[kGboxViewRect + 1];
  if (is_arrow(code)) arrow_origin(code, &ox, &oy);
  else slider_origin(code, v, h, &ox, &oy);
  // The other axis keeps its origin; none leaves the whole picture.
  ox = std::clamp<int64_t>(ox, s[kGboxWholeRect], std::max<int64_t>(int64_t(s[kGboxWholeRect]) + s[kGboxWholeRect + 2] - visible(0), s[kGboxWholeRect]));
  if (!(s[kGboxViewType] & kViewAlignBottom))
    oy = std::clamp<int64_t>(oy, s[kGboxWholeRect + 1], std::max<int64_t>(int64_t(s[kGboxWholeRect + 1]) + s[kGboxWholeRect + 3] - visible(1), s[kGboxWholeRect + 1]));
  if (ox != s[kGboxViewRect] || oy != s[kGboxViewRect + 1]) apply(code, ox, oy);
  if (is_arrow(code)) ++arrow_steps_;
}

void FrameScroll::apply(int32_t code, int32_t ox, int32_t oy) {
  const int32_t* s = box_->stored;
  const int32_t type = s[kGboxViewType] | (s[kGboxFlagsWord] & kFlagsKeptInType) | int32_t(kViewKeepZoom);
  const StateFlagScope own_bars(kFlagOwnBars, is_slider(code) ? StateFlagScope::Mode::set : StateFlagScope::Mode::keep);
  const StateFlagScope zooming(kFlagZooming, StateFlagScope::Mode::set);
  int32_t& interval = gesture_state().frame_interval;
  const int32_t saved_interval = interval;
  if (is_arrow(code)) interval = kArrowFrameIntervalMs;
  const uint32_t start = qe_get_ticks();
  (void)set_g_view(o_, -1, type, s[kGboxWholeRect], s[kGboxWholeRect + 1], s[kGboxWholeRect + 2],
                   s[kGboxWholeRect + 3], ox, oy, s[kGboxViewRect + 2], s[kGboxViewRect + 3]);
  change_ms_ = qe_get_ticks() - start;
  interval = saved_interval;
  (void)calc_obj_work_area(o_, areas_, -1, -1);
}

bool FrameScroll::relookup() {
  o_ = find_obj(tree_, number_);
  box_ = o_ ? gbox_of_object(o_) : nullptr;
  return box_ != nullptr;
}

// Arrows wait once before they repeat; slider and page steps follow the pointer.
bool FrameScroll::wait_next(int32_t code, int32_t* x, int32_t* y) {
  // Clients are served between steps, however slow the view changes are.
  wait_for_event(-1);
  if (!relookup()) return false;
  if (is_arrow(code) && arrow_steps_ == 1) {
    obj_rec* o = o_;
    const int32_t held = wait_while_pressed(kGboxFirstArrowWaitMs, x, y, &o, nullptr);
    tick_ = qe_get_ticks();
    return held && relookup() && o_ == o;
  }
  tick_ = wait_scroll_tick(true, tick_);
  const int32_t held = read_pointer_pos(x, y);
  return held && relookup();
}

void FrameScroll::finish(int32_t code, int32_t result) {
  if (!relookup()) return;
  gbox_scroll_look_back(o_, areas_, code);
  if (result == -1 && (pointer_button_word() & kButtonLeft)) {
    int32_t x = pointer_position().x, y = pointer_position().y;
    (void)wait_pointer_release(&x, &y, 0);
    if (!relookup()) return;
  }
  if (attr_added_) {
    o_->attr &= ~kAttrRasterCache;
    gbox_free_cache(box_);
    mem_free(box_->raster_cache);
    mem_free(box_->zoomed_raster);
    box_->raster_cache = box_->zoomed_raster = nullptr;
  }
}

int32_t FrameScroll::run(int32_t* x, int32_t* y) {
  if (!box_) return -1;
  int32_t code = -1, result = -1;
  tick_ = qe_get_ticks();
  for (;;) {
    int32_t key = 0;
    if (peek_input_code() != -1) {
      key = read_input_record() & ~kInputMarker;
      if (key_only(key)) break;
    }
    int32_t v = 0, h = 0;
    code = frame_code(key, x, y, &v, &h);
    if (code == kEventWindowInside) {
      result = kEventWindowInside;
      break;
    }
    if (!is_arrow(code) && !is_slider(code)) break;
    step(code, v, h);
    const int32_t* view = box_->stored + kGboxViewRect;
    event_position().x1 = view[0], event_position().y1 = view[1];
    event_position().x2 = view[0] + view[2], event_position().y2 = view[1] + view[3];
    if (key || !wait_next(code, x, y)) break;
  }
  finish(code, result);
  return result;
}

}  // namespace

int32_t gbox_arrow_factor(uint32_t change_ms) {
  return int32_t(std::clamp<uint32_t>(change_ms / kSlowStepMs, 1, kMaxFactor));
}

int32_t gbox_scroll_frame(obj_rec* object, area_rec* areas, int32_t* x, int32_t* y) {
  if (!object || !areas) return -1;
  return FrameScroll(object, areas).run(x, y);
}

}  // namespace qe
