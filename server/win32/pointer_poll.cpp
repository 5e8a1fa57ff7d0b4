#include "server/win32/pointer_poll.h"

#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "server/core/pointer_input.h"
#include "server/core/pointer_pump.h"
#include "server/objects/lookup.h"
#include "server/win32/display_open.h"
#include "server/win32/keyboard.h"
#include "server/win32/touch_tables.h"

namespace qe {
namespace {

constexpr uint32_t kLeftBit = 1, kMiddleBit = 2, kRightBit = 4;
constexpr int kFlagConfined = 77, kFlagHeld = 79, kFlagHeldAlso = 80;

bool button_down() { return pointer_button_word() & (kLeftBit | kMiddleBit | kRightBit); }

void keep_confinement() {
  ConfinementRequest& c = confinement_request();
  platform::Display* d = screen_state().display.get();
  if (!button_down()) {
    c.active = c.while_pressed = false;
    for (int f : {kFlagConfined, kFlagHeld, kFlagHeldAlso}) clear_state_flag(f);
    if (c.clipped && d) d->confine_pointer(nullptr);
    c.clipped = false;
    return;
  }
  if (c.clipped || !c.active || !c.while_pressed || !d) return;
  const int32_t top = display_size().max_y - c.y - c.h + 1;
  const platform::Rect r{c.x, top, c.x + c.w, display_size().max_y - c.y + 1};
  c.clipped = d->confine_pointer(&r);
}

}  // namespace

ConfinementRequest& confinement_request() {
  static ConfinementRequest c;
  return c;
}

void read_mouse_buttons() {
  uint32_t& word = pointer_button_word();
  word &= ~(kLeftBit | kMiddleBit | kRightBit);
  const platform::Display* d = screen_state().display.get();
  if (!d) return;
  const uint32_t held = d->pointer_buttons();
  const bool swapped = d->buttons_swapped();
  const bool left = held & (swapped ? platform::kMkRButton : platform::kMkLButton);
  const bool right = held & (swapped ? platform::kMkLButton : platform::kMkRButton);
  if (left)
    word |= kLeftBit;
  else if (held & platform::kMkMButton)
    word |= kMiddleBit;
  else if (right)
    word |= kRightBit;
}

int32_t pointer_screen_pos(int32_t* x, int32_t* y) {
  const platform::Display* d = screen_state().display.get();
  if (touch_state().active_count > 0 || !d) {
    if (x) *x = pointer_position().x;
    if (y) *y = pointer_position().y;
    return 1;
  }
  const platform::Point p = d->pointer_position();
  if (x) *x = p.x;
  if (y) *y = display_size().max_y - p.y;
  return 1;
}

int32_t poll_pointer_state() {
  for (int i = 0; i < 3; ++i) letWindowsWork();
  keep_confinement();
  if (void* fifo = screen_state().pointer_fifo; fifo && qe_fifo_info(fifo) >= kPointerRecordSize) {
    pointer_record r;
    if (qe_fifo_read(fifo, &r, sizeof r) == kPointerRecordSize) {
      qe_fifo_unget(fifo, &r, sizeof r);
      return (r.state & kRecordTouch) ? kTouchInput : kMouseInput;
    }
  }
  if (key_pending()) return poll_keys();
  if (!button_down()) return kNoInput;
  return pointer_mode() == kPointerTouch ? kTouchInput : kMouseInput;
}

}  // namespace qe
