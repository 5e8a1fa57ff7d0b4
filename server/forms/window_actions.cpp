#include "server/win32/pointer_proc.h"
#include "server/forms/window_actions.h"

#include "library/core/heap.h"
#include "library/core/signals.h"
#include "platform/display.h"
#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/memory.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/window_commands.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/object_event.h"
#include "server/forms/draw_env.h"
#include "server/forms/frame_events.h"
#include "server/forms/frame_ops.h"
#include "server/forms/resize_layout.h"
#include "server/forms/window_records.h"
#include "server/objects/area_rec.h"
#include "server/objects/resources.h"
#include "server/objects/standin_object_changes.h"
#include "server/render/frames.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

constexpr int kFlagMaximiseNested = 270, kFlagSuppressed = 271, kFlagGeometry = 42;
constexpr uint32_t kAttrMaximised = 0x40;
constexpr int32_t kElementMaximise = 0x4;
constexpr uint32_t kHandleResizable = 0x40000;
constexpr uint32_t kMiddleOrRight = 2 | 4;
constexpr int32_t kEventMaximiseAsked = -24;
// A lost button-up must not hold the server.
constexpr uint32_t kDrainLimitMs = 2000;

bool on_stack(const window_rec* w) {
  const auto& s = window_stack();
  return w && !s.empty() && w >= s.data() && w < s.data() + s.size() && w->tree &&
         _qe_addr_check(reinterpret_cast<intptr_t>(w->tree)) && w->tree->typ == QE_FIRSTOBJECT;
}

bool maximisable(const obj_rec* tree) {
  return (tree->elements & kElementMaximise) || (tree->handle & kHandleResizable);
}

bool rect_pending() { return new_window_rect.w > 0 && new_window_rect.h > 0; }

// Step 5: maximise or restore through the platform window.
int32_t toggle_maximised(window_rec* w) {
  obj_rec* tree = w->tree;
  platform::Display* d = screen_state().display.get();
  const platform::WindowId id = platform::WindowId(w->window);
  const auto st = d ? d->state(id) : std::nullopt;
  if (st) tree->attr = st->maximized ? tree->attr | kAttrMaximised : tree->attr & ~kAttrMaximised;
  int32_t code;
  if (tree->attr & kAttrMaximised) {
    if (d) (void)d->show(id, platform::ShowCommand::Restore);
    code = (tree->attr & kAttrMaximised) ? kEventNormalized : -1;
    tree->attr &= ~kAttrMaximised;
  } else {
    if (d) (void)d->show(id, platform::ShowCommand::Maximize);
    tree->attr |= kAttrMaximised;
    code = kEventMaximized;
  }
  if (code != -1) (void)post_task_event(w->task, tree->name, code, -1, -1, -1, -1, -1, -1, -1, -1);
  return code;
}

constexpr int kFlagDesignShades = 38, kFlagArrowButton = 26;
constexpr int32_t kDesignShadeTriple = 35 | 79 << 8 | 80 << 16;  // design face, light and dark entries

// Outside window event mode the frame is worked in the design's own 3D
// colours while the server asks for them; the caller's come back afterwards.
struct DesignShades {
  bool on = test_state_flag(kFlagDesignShades) && window_event_mode == 0;
  int had_arrow = 0;
  int32_t saved = 0;
  DesignShades() {
    if (!on) return;
    had_arrow = test_state_flag(kFlagArrowButton);
    set_state_flag(kFlagArrowButton);
    saved = current_3d_triple();
    restore_3d_colors(kDesignShadeTriple);
  }
  ~DesignShades() {
    if (!on) return;
    restore_3d_colors(saved);
    if (!had_arrow) clear_state_flag(kFlagArrowButton);
  }
};

// Step 3: the frame procedure for a press or a requested action.
int32_t frame_press(window_rec* w, area_rec* areas, int32_t* x, int32_t* y, int32_t action, int32_t mode) {
  obj_rec* tree = w->tree;
  set_window_event_mode(tree);
  (void)calc_window_areas(tree, areas);
  int32_t key = 0;
  bool framed = true;
  switch (action) {
    case kEventMove: key = kKeyAltF7; break;
    case kEventSize: key = kKeyAltF8; break;
    case kEventClose: key = kKeyAltSpace; break;
    case -1: break;
    default: framed = false; break;
  }
  int32_t result = action;
  if (framed) {
    const bool maximised = tree->attr & kAttrMaximised;
    const int had = test_state_flag(kFlagSuppressed);
    if (maximised) set_state_flag(kFlagSuppressed);
    int32_t v = tree->v_pos, h = tree->h_pos;
    DesignShades shades;
    result = FrameEventProc(areas, tree, tree->v_length, &v, tree->h_length, &h, x, y, key, maximised);
    if (maximised && !had) clear_state_flag(kFlagSuppressed);
  }
  if (mode == kFrameActionPress && ((result <= kEventWindowLeft && result >= kEventMinimized) || result == kEventClose))
    result = -1;
  if (result == kEventMaximized || result == kEventMaximiseAsked) result = maximisable(tree) ? kEventMaximized : -1;
  return result;
}

// Step 4: a rectangle the move or resize (or the platform) produced.
void apply_new_rect(window_rec* w, int32_t result, const area_rec& areas) {
  obj_rec* tree = w->tree;
  set_state_flag(kFlagGeometry);
  const QeRect r = new_window_rect;
  if (result == kEventSize || result == kEventMaximized || result == -1) {
    maximizing = 1;
    (void)set_window_size(tree, r.x, r.y, r.w, r.h);
    maximizing = 0;
    tree->attr &= ~0x62u;
  } else {
    tree->x = r.x + areas.rect[kAreaClient].x - areas.rect[kAreaObject].x;
    tree->y = r.y + areas.rect[kAreaClient].y - areas.rect[kAreaObject].y;
    tree->attr &= ~0x42u;
  }
  new_window_rect = {-1, -1, -1, -1};
}

}  // namespace

int32_t window_frame_action(window_rec* w, int32_t* x, int32_t* y, int32_t action, int32_t mode) {
  if (!(frame_action_depth == 0 || mode == kFrameActionApplySize ||
        (test_state_flag(kFlagMaximiseNested) && action == kEventMaximized)))
    return -1;
  if (mode == 3) mode = kFrameActionRequest;
  if (mode != kFrameActionApplySize) new_window_rect = {-1, -1, -1, -1};
  if (!on_stack(w)) return -1;
  ++frame_action_depth;
  const int32_t saved_rsc = current_rsc();
  if (w->resource >= 0) (void)rs_change(w->resource);
  draw_env* env = alloc_env();
  DrawingState& ds = drawing_state();
  const int32_t index = int32_t(w - window_stack().data());
  ds.target_window_index = index;
  ds.covered_window = size_t(index) + 1 < window_stack().size() ? 1 : 0;
  auto* areas = static_cast<area_rec*>(mem_alloc(sizeof(area_rec)));
  int32_t px = x ? *x : pointer_position().x, py = y ? *y : pointer_position().y;
  int32_t result = action;
  obj_rec* tree = w->tree;

  if (mode != kFrameActionApplySize) {
    const bool side_press = (pointer_button_word() & kMiddleOrRight) && tree->event_mode == 3;
    window_rec* other = nullptr;
    if (!side_press && pointer_mode() == kPointerMouse) {
      const int32_t at = int32_t(window_at_point(px, py));
      if (at && at != w->window) other = find_window_by_handle(at);
    }
    if (other) {
      result = -1;
      if (pointer_moved(px, py) == 0) {
        --frame_action_depth;
        result = window_frame_action(other, &px, &py, action, kFrameActionPress);
        ++frame_action_depth;
      }
    } else if (areas) {
      result = frame_press(w, areas, &px, &py, action, mode);
    } else {
      result = -1;
    }
  }
  if (result == kEventWindowInside) {
    clear_state_flag(kFlagGeometry);
    // The press's button is the key: the editing modes tell clicks and
    // drags by it.
    const int32_t r = ObjectEventProc(tree, px, py, pointer_state().button_code);
    result = r == -1 && window_event_mode == 3 ? kEventWindowInside : r;
  }
  if (areas && (mode == kFrameActionApplySize || ((result == kEventSize || result == kEventMove) && rect_pending())) &&
      rect_pending()) {
    apply_new_rect(w, mode == kFrameActionApplySize ? -1 : result, *areas);
  } else if (result == kEventMaximized && !rect_pending()) {
    result = toggle_maximised(w);
  }
  if (result == kEventVSlider && areas) {
    (void)calc_window_areas(tree, areas);
  }
  if (test_state_flag(kFlagGeometry)) {
    (void)update_window_geometry(tree);
    if (result == kEventMove) result = -1;
    clear_state_flag(kFlagGeometry);
  }
  (void)mem_free(areas);
  if (current_rsc() != saved_rsc) (void)rs_change(saved_rsc);
  pressed_frame_object = nullptr;
  pressed_frame_part = 0;
  free_env(env);
  --frame_action_depth;
  if (frame_double_clicked) {
    // The second release of the double click is not a press of its own.
    frame_double_clicked = false;
    int32_t dx = 0, dy = 0;
    const uint32_t start = qe_get_ticks();
    while (pump_pointer_events(&dx, &dy, pointer_mode()) && qe_get_ticks() - start < kDrainLimitMs) wait_for_event(-2);
  }
  if (x) *x = px;
  if (y) *y = py;
  return result;
}

}  // namespace qe
