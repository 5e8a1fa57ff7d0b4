#include "server/forms/pointer_track.h"

#include <algorithm>

#include "library/core/signals.h"
#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/core/window_commands.h"
#include "server/forms/frame_events.h"
#include "server/forms/standin_moving.h"
#include "server/forms/standin_pressing.h"
#include "server/win32/pointer_confine.h"
#include "server/objects/lookup.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

constexpr int kFlagPointerClipped = 80;
// A lost button-up or a forgotten keyboard move must not hold the server.
constexpr uint32_t kIdleLimitMs = 10000;

// A key of the move: arrows step the pointer, Return ends, Escape cancels.
void take_key(PointerTrack& t, int32_t code, int32_t* x, int32_t* y) {
  switch (code) {
    case kKeyLeft: *x -= kArrowStep; break;
    case kKeyRight: *x += kArrowStep; break;
    case kKeyUp: *y += kArrowStep; break;
    case kKeyDown: *y -= kArrowStep; break;
    case kKeyReturn:
      if (!t.pressed) t.done = true;
      return;
    case kKeyEscape:
      t.done = t.cancelled = true;
      return;
    case kButtonCodeLeft:
    case kButtonCodeMiddle:
    case kButtonCodeRight:
      if (!t.pressed) t.done = true;
      return;
    default: return;
  }
  clear_state_flag(kFlagPointerClipped);
}

void read_keys(PointerTrack& t, int32_t* x, int32_t* y) {
  while (!t.done && peek_input_code() != -1) {
    const int32_t code = read_input_record();
    if (code == -1) break;
    take_key(t, code & ~kInputMarker, x, y);
  }
}

void read_buttons(PointerTrack& t, bool held) {
  const uint32_t buttons = pointer_button_word();
  const bool others = buttons & (kButtonMiddle | kButtonRight);
  if (others && t.other_buttons_cancel) t.done = t.cancelled = true;
  if (t.pressed) {
    if (!(buttons & kButtonLeft) && !others) t.done = true;
  } else if (!held) {
    t.seen_up = true;
  } else if (t.seen_up) {
    t.done = true;
  }
}

}  // namespace

PointerTrack start_track() {
  PointerTrack t;
  // The press that started the move has been read: the pointer state holds it.
  const uint32_t buttons = pointer_button_word();
  t.pressed = buttons & kButtonLeft;
  t.seen_up = buttons == 0;
  t.x = pointer_position().x, t.y = pointer_position().y;
  const ScreenState& s = screen_state();
  t.left = 0, t.right = s.width_1 + 1;
  t.bottom = lower_pointer_limit(), t.top = s.height_1 + 1;
  t.last_change = qe_get_ticks();
  return t;
}

bool track_step(PointerTrack& t) {
  int32_t x = t.x, y = t.y;
  const int32_t held = pump_pointer_events(&x, &y, pointer_mode());
  read_buttons(t, held != 0);
  const int32_t px = x, py = y;
  read_keys(t, &x, &y);
  x = std::clamp(x, t.left, std::max(t.left, t.right));
  y = std::clamp(y, t.bottom, std::max(t.bottom, t.top));
  if (x != px || y != py) set_cursor_pos(x, y);
  const bool changed = x != t.x || y != t.y;
  if (changed) t.last_change = qe_get_ticks();
  t.x = x, t.y = y;
  return changed;
}

void track_wait(PointerTrack& t) {
  if (t.done) return;
  wait_for_event(-2);
  if (qe_get_ticks() - t.last_change > kIdleLimitMs) t.done = t.cancelled = true;
}

}  // namespace qe
