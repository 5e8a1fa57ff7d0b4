// A press on an icon button or icon object: shown pressed while held, no
// event when the pointer leaves it before the release.
#include "server/forms/icon_events.h"

#include "server/core/core_tables.h"
#include "server/core/main_loop.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/window_queries.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/object_event.h"
#include "server/forms/window_ops.h"
#include "server/objects/object.h"
#include "server/objects/text_queries.h"
#include "server/objects/trees.h"
#include "server/render/hit_object.h"
#include "server/render/icon_draw.h"
#include "server/render/object_redraw.h"
#include "server/render/draw_state.h"
#include "server/render/visible_pieces.h"

namespace qe {
namespace {

constexpr int kFlagIconHeld = 199, kFlagAbort = 162, kFlagAbortWindow = 163;
constexpr uint8_t kTypeWindow = 13, kTypeMainMenu = 15, kTypeSubMenu = 16;
constexpr int32_t kThinSize = 5;
constexpr uint32_t kAttrHidden = 0x100;
constexpr int32_t kWindowIconic = 2;

bool aborted() { return test_state_flag(kFlagAbort) || test_state_flag(kFlagAbortWindow); }

const char16_t* label_of(const obj_rec* o) {
  const char16_t* t = get_obj_text_ptr(o);
  return t && *t ? t : nullptr;
}

// The pressed (1) or normal (0) look; objects of other types keep theirs.
void draw_look(obj_rec* o, int32_t pressed) {
  uint8_t** ref = get_obj_image_ref(o);
  const void* image = ref ? *ref : nullptr;
  if (o->typ == QE_BICON) {
    const int8_t design = int8_t(o->design);
    const frame_style* frame =
        design >= 0 && design < 20 && core_tables().frame_styles ? &core_tables().frame_styles[design] : nullptr;
    (void)draw_icon({o->x, o->y, o->width, o->height}, image, label_of(o), o->color, pressed, frame,
                    int32_t(o->attr), int32_t(o->handle));
  } else if (o->typ == QE_ICON) {
    if (!pressed) {
      _obj_draw(o);
      return;
    }
    const uint32_t v = uint32_t(o->v_pos);
    const int32_t zx = uint8_t(v >> 16) ? uint8_t(v >> 16) : 1, zy = uint8_t(v >> 24) ? uint8_t(v >> 24) : 1;
    draw_image_text(o->x, o->y, image, reinterpret_cast<const qe_wchar*>(label_of(o)), o->color, 2, zx, zy);
  }
}

// Inclusive edges; while an interaction's event mode is set, a thin
// object is as wide as a finger needs.
bool inside(const obj_rec* o, int32_t ox, int32_t oy, int32_t x, int32_t y) {
  int32_t w = o->width, h = o->height;
  if (o->event_mode != 0) {
    if (w < 1) w = kThinSize;
    if (h < 1) h = kThinSize;
  }
  return point_in_rect(o->x + ox, o->y + oy, w, h, x, y) != 0;
}

bool shown(obj_rec* o) {
  const window_rec* w = find_window_of_obj(o);
  return w && w != &window_stack()[0] && w->tree && (w->tree->attr & kAttrHidden) == 0 &&
         w->display_state != kWindowIconic;
}

// Follows the press; the object number on a release inside, else -1.
int32_t follow(obj_rec*& o, int32_t ox, int32_t oy) {
  PressWatch watch(o);
  for (;;) {
    if (aborted()) return -1;
    if (main_loop_hooks().poll_input) main_loop_hooks().poll_input();
    const int32_t mode = pointer_mode();
    if (mode != kPointerThird && mode != kPointerMouse && mode != kPointerTouch) return -1;
    int32_t x = 0, y = 0;
    if (!pump_pointer_events(&x, &y, mode)) return inside(o, ox, oy, x, y) ? o->name : -1;
    if (!inside(o, ox, oy, x, y)) return -1;
    wait_for_event(-1);
    if (!watch.lasts(&o)) return -1;
  }
}

}  // namespace

int32_t IconButtonEventProc(obj_rec* o, int32_t ox, int32_t oy) {
  proto_obj_event("\x0c" "IconButtonEventProc()", o, 0);
  if (!o || !find_window_of_obj(o)) {
    proto_obj_event("\x9d" "IconButtonEventProc() = %ld", o, -1);
    return -1;
  }
  draw_env* env = alloc_env();
  (void)select_window_area(o, 0);
  if (o->typ != kTypeWindow && o->typ != kTypeMainMenu && o->typ != kTypeSubMenu) {
    QeRect clip{};
    if (object_visible_rect(o, &clip)) {
      clip.x += drawing_state().origin_x, clip.y += drawing_state().origin_y;
      set_clip(&clip);
    }
  }
  draw_look(o, 1);
  set_state_flag(kFlagIconHeld);
  int32_t result = follow(o, ox, oy);
  if (aborted()) result = -1;
  if (o && shown(o)) draw_look(o, 0);
  clear_state_flag(kFlagIconHeld);
  free_env(env);
  proto_obj_event("\x9d" "IconButtonEventProc() = %ld", o, result);
  return result;
}

}  // namespace qe
