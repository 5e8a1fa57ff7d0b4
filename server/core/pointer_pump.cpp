#include "server/core/pointer_pump.h"

#include <cstdlib>

#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "library/trace/debug_channel.h"
#include "server/core/api_area_server.h"
#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/server_proto.h"
#include "server/core/standin_stack_paths.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_paths.h"
#include "server/forms/activation.h"
#include "server/forms/gestures.h"
#include "server/objects/lookup.h"
#include "server/web/web_commands.h"
#include "server/win32/display_open.h"
#include "server/win32/touch_tables.h"

namespace qe {
namespace {

constexpr uint32_t kLeftBit = 1, kMiddleBit = 2, kRightBit = 4;
constexpr int32_t kPointerControl = 72;

qe_fifo_header* header(void* fifo) { return static_cast<qe_fifo_header*>(fifo); }

// The next whole record without taking it; false when none is queued.
template <typename Record>
bool peek(void* fifo, Record* r) {
  if (qe_fifo_info(fifo) < long(sizeof(Record))) return false;
  if (qe_fifo_read(fifo, r, sizeof(Record)) != long(sizeof(Record))) return false;
  qe_fifo_unget(fifo, r, sizeof(Record));
  return true;
}

template <typename Record>
bool take(void* fifo, Record* r) {
  return qe_fifo_read(fifo, r, sizeof(Record)) == long(sizeof(Record));
}

uint32_t buttons_of_code(int32_t code) {
  switch (code) {
    case kButtonCodeLeft: return kLeftBit;
    case kButtonCodeMiddle: return kMiddleBit;
    case kButtonCodeRight: return kRightBit;
    default: return 0;
  }
}

uint32_t buttons_of_state(uint32_t state) {
  uint32_t b = 0;
  if (state & 0x00FF0000) b |= kLeftBit;
  if (state & 0x0000FF00) b |= kMiddleBit;
  if (state & 0x000000FF) b |= kRightBit;
  return b;
}

int32_t wheel_step(uint32_t state) {
  if (state & kRecordWheelAway) return 1;
  if (state & kRecordWheelToward) return -1;
  return 0;
}

void set_position(int32_t x, int32_t y) {
  pointer_position().x = x;
  pointer_position().y = y;
}

int32_t button_code_of(uint32_t buttons);

// A mode record goes into the trail as it came.
void trail_record(const mode_record& r) { append_trail_sample(r.x, r.y, r.code); }

// The release of a synthetic press, once no button is held.
void end_synthetic_press() {
  SyntheticPress& p = synthetic_press();
  if (p.task < 0) return;
  const int32_t task = p.task, release = p.code - 3;
  p = SyntheticPress{};
  if (release < -37 || release > -35) return;
  post_task_event(task, -1, release, -1, -1, -1, -1, -1, -1, -1, -1);
  task_module* m = server_area().attached() ? server_area().module(task) : nullptr;
  if (m && (m->header.status == 0 || m->header.status == 6)) wake_task(task, 1);
}

// A change of the buttons activates the window under the pointer.
void activate_under_pointer() {
  const PointerPosition& p = pointer_position();
  const int32_t index = window_index_at_point(p.x, p.y);
  if (index < 1) return;
  window_rec& w = window_stack()[size_t(index)];
  const platform::Display* d = screen_state().display.get();
  const bool active = w.focus_state == 1 || w.window == last_active_window() ||
                      (d && d->active() == platform::WindowId(w.window));
  if (active) return;
  SetActiveWindow(&w, 1);
}

int32_t pump_mode_fifo(int32_t mode) {
  void*& fifo = mode_fifo(mode);
  mode_record r;
  bool first = true;
  int32_t code = 0;
  while (peek(fifo, &r) && (first || r.code == code)) {
    take(fifo, &r);
    first = false;
    code = r.code;
    set_position(r.x, r.y);
    pointer_button_word() = buttons_of_code(r.code);
    pointer_state().button_code = buttons_of_code(r.code) ? r.code : 0;
    trail_record(r);
  }
  if (qe_fifo_info(fifo) <= 0) {
    qe_fifo_free(fifo);
    fifo = nullptr;
  }
  return pointer_button_word() ? 1 : 0;
}

int32_t button_code_of(uint32_t buttons) {
  if (buttons & kRightBit) return kButtonCodeRight;
  if (buttons & kMiddleBit) return kButtonCodeMiddle;
  if (buttons & kLeftBit) return kButtonCodeLeft;
  return 0;
}

// Whether a record came.
bool pump_button_fifo() {
  void* fifo = screen_state().pointer_fifo;
  if (!fifo) return false;
  pointer_record r;
  bool first = true;
  uint32_t seen = 0;
  while (peek(fifo, &r)) {
    const uint32_t buttons = buttons_of_state(r.state);
    if (!first && buttons != seen) break;
    take(fifo, &r);
    first = false;
    seen = buttons;
    set_position(r.x, r.y);
    pointer_button_word() = buttons;
    pointer_state().button_code = button_code_of(buttons);
    pointer_state().wheel += wheel_step(r.state);
  }
  return !first;
}

}  // namespace

SyntheticPress& synthetic_press() {
  static SyntheticPress p;
  return p;
}

bool start_pointer_trail(int32_t x, int32_t y, int32_t code) {
  if (!alloc_pointer_trail()) {
    qe_dll_printf("Sarvint9: calloc(size=%ld) failed\n", static_cast<long>(kTrailSamples * sizeof(trail_sample)));
    return false;
  }
  PointerTrail& t = pointer_trail();
  const int32_t now = int32_t(qe_get_ticks());
  t.samples[0] = {x, y, 0, code, 0, now, now};
  t.count = 1;
  return true;
}

void append_trail_sample(int32_t x, int32_t y, int32_t code) {
  PointerTrail& t = pointer_trail();
  if (!t.samples || t.count == 0) return;  // only a trail a press started
  const int32_t now = int32_t(qe_get_ticks());
  if (t.count > 0) {
    const trail_sample& last = t.samples[t.count - 1];
    const bool moved = last.x != x || last.y != y;
    if (last.code == code && !(moved && last.tick != now)) return;
  }
  if (t.count >= kTrailSamples) {
    // Full: released and started again with this sample.
    free_pointer_trail();
    start_pointer_trail(x, y, code);
    return;
  }
  const int32_t press = t.count > 0 ? t.samples[0].word6 : now;
  t.samples[t.count++] = {x, y, 0, code, 0, now, press};
}

bool write_pointer_record(void* fifo, const pointer_record& r) {
  return fifo && fifo_write_whole(header(fifo), int32_t(kPointerFifoSize), &r, sizeof r);
}

void*& mode_fifo(int32_t mode) {
  static void* fifos[2] = {};
  return fifos[mode == kPointerTouch ? 1 : 0];
}

uint32_t pointer_protocol_word(int32_t x, int32_t y, uint32_t buttons) {
  uint32_t bits = 0;
  if (buttons & kLeftBit) bits |= 1;
  if (buttons & kMiddleBit) bits |= 2;
  if (buttons & kRightBit) bits += 4;
  return ((uint32_t(y) << 14) & 0x0FFFFFFF) | (uint32_t(x) & 0x3FFF) | (bits << 29);
}

int32_t pump_pointer_events(int32_t* x, int32_t* y, int32_t mode) {
  static int32_t last_x = 0, last_y = 0;
  static uint32_t last_buttons = 0;
  int32_t result;
  if ((mode == kPointerMouse || mode == kPointerTouch) && mode_fifo(mode)) {
    result = pump_mode_fifo(mode);
  } else if (mode == kPointerTouch && touch_state().active_count == 0 && (pointer_button_word() & kLeftBit)) {
    // The touch ended without a record saying so.
    pointer_button_word() &= ~kLeftBit;
    result = 0;
  } else {
    const bool came = pump_button_fifo();
    result = pointer_button_word() ? 1 : 0;
    // A local press is no part of a browser's cancelled touch.
    if (came && result && !last_buttons) clear_state_flag(kFlagWebTouchCancel);
    if (!came && !result) end_synthetic_press();
  }
  const PointerPosition& p = pointer_position();
  if (x) *x = p.x;
  if (y) *y = p.y;
  const uint32_t buttons = pointer_button_word();
  if (buttons != last_buttons) activate_under_pointer();
  if (p.x != last_x || p.y != last_y || buttons != last_buttons) {
    if (server_protocol_on())
      write_task_proto_ctrl(kPointerControl, 0, int32_t(pointer_protocol_word(p.x, p.y, buttons)), 0, 0);
    if (mode == kPointerTouch) {
      static int32_t contacts = 0;
      const int32_t now = touch_state().active_count;
      touch_track(nullptr, now >= 2 && contacts < 2 ? 2 : 3);
      contacts = now;
    }
    append_trail_sample(p.x, p.y, button_code_of(buttons));
  }
  last_x = p.x;
  last_y = p.y;
  last_buttons = buttons;
  return result;
}

void connect_pointer_sources() {
  EventSources& src = event_sources();
  src.pointer = [](int32_t* x, int32_t* y) {
    if (x) *x = pointer_position().x;
    if (y) *y = pointer_position().y;
  };
  src.buttons = [] { return pointer_button_word(); };
  src.pointer_mode = pointer_mode;
  src.last_input_code = [] { return pointer_state().last_code; };
  src.pump_pointer = [] { pump_pointer_events(nullptr, nullptr, pointer_mode()); };
}

}  // namespace qe
