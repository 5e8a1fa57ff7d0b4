#include "server/win32/keyboard.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "server/core/api_area_server.h"
#include "server/core/core_tables.h"
#include "server/core/event_queue.h"
#include "server/core/memory.h"
#include "server/core/pointer_input.h"
#include "server/core/window_commands.h"
#include "server/core/special_keys.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/core/window_stack_op.h"
#include "server/forms/form_redraw.h"
#include "server/forms/move_box.h"
#include "server/forms/window_records.h"
#include "server/objects/lookup.h"
#include "server/win32/display_open.h"
#include "server/win32/pointer_poll.h"
#include "server/text/edit/edit_fields.h"
#include "server/win32/standin_win32.h"
#include "server/win32/window_activation.h"

namespace qe {
namespace {

constexpr int32_t kWmClose = -8, kEventKey = -26;
constexpr int32_t kEscape = 27, kAltF4 = 0x410004;
constexpr int32_t kReasonEnd = 270, kReasonResult = 271;
constexpr int kFlagNoSoftKeyboard = 310;
constexpr uint32_t kScanF9 = 0x43, kScanF10 = 0x44, kScanLeftAlt = 0x38;
constexpr int32_t kMaxGroupedWindows = 50, kRaiseInset = 10;
constexpr uint32_t kWakeTimer = 1, kWakeTimerMs = 10;
constexpr uint16_t kElementsMaximise = 0x4, kElementsMinimise = 0x2000;
constexpr uint32_t kAttrMaximised = 0x40, kAttrSoftKeyboard = 0x100000;
constexpr int16_t kMainMenuType = 15;
constexpr int32_t kReasonKillFocus = 8, kReasonCancelMode = 31;

platform::Display* display() { return screen_state().display.get(); }

// The modifiers are read as the event saw them: by the time it is handled
// the keys may be up already (XTEST types faster than the loop reads).
bool held(uint32_t vk) {
  const uint32_t m = keyboard_state().modifiers;
  switch (vk) {
    case platform::vk::kShift: return m & platform::kModShift;
    case platform::vk::kControl: return m & platform::kModControl;
    case platform::vk::kMenu:
    case platform::vk::kLMenu: return m & platform::kModAlt;
    default: return key_state(vk) != 0;
  }
}
// The left Alt: Alt held without AltGr.
bool left_alt_held() { return held(platform::vk::kLMenu) && !key_state(platform::vk::kRMenu); }
bool is_left_alt(uint32_t vk) { return vk == platform::vk::kLMenu || vk == platform::vk::kMenu; }

int32_t modifier_bits() {
  KeyboardState& k = keyboard_state();
  int32_t bits = 0;
  if (held(platform::vk::kControl)) bits |= kKeyCtrl;
  if (left_alt_held()) bits |= kKeyAlt;
  if (held(platform::vk::kShift)) {
    bits |= kKeyShift;
    k.shift_used = true;
  }
  return bits;
}

// The key-down table: the code and whether the held modifiers join it; 0 none.
struct Translation {
  int32_t code = 0;
  bool modifiers = false;
};
Translation translate_key(uint32_t vk, bool sys) {
  namespace v = platform::vk;
  switch (vk) {
    case v::kPrior: return {0x800089, true};
    case v::kNext: return {0x8000B3, true};
    case v::kEnd: return {0x800002, true};
    case v::kHome: return {0x800001, true};
    case v::kLeft: return {0x800008, true};
    case v::kUp: return {0x80000B, true};
    case v::kRight: return {0x80000C, true};
    case v::kDown: return {0x800016, true};
    case v::kInsert: return {28, true};
    case v::kDelete: return {127, false};
    default: break;
  }
  if (vk >= v::kF1 && vk < v::kF1 + 10) return {int32_t(kKeyFunction | (vk - v::kF1 + 1)), true};
  if (vk >= v::kF1 + 10 && vk <= v::kF15) return {int32_t(kKeyFunction | (vk - v::kF1 + 1)), false};
  if (sys && vk >= 32 && vk <= 127 && left_alt_held()) {
    const int32_t c = (vk >= 'A' && vk <= 'Z') ? int32_t(vk - 'A' + 'a') : int32_t(vk);
    return {c + kKeyAlt, false};
  }
  if (vk == v::kTab && held(v::kControl)) {
    keyboard_state().ctrl_used = true;
    return {held(v::kShift) ? 0x2001D : 0x20009, false};
  }
  return {};
}

// Characters that keep their value under Alt (brackets, backslash, braces,
// bar, tilde and '@': AltGr characters of some layouts).
bool keeps_value_under_alt(int32_t c) { return (c >= 91 && c <= 93) || (c >= 123 && c <= 126) || c == 64; }

bool bengali_layout() {
  const platform::Display* d = display();
  return d && d->keyboard_layout_language() == "bn";
}

// The key-ring step for one code.
void queue_key(int32_t code, bool alt_context) {
  KeyboardState& k = keyboard_state();
  if (k.composing) return;
  k.alt_alone = false;
  if (code == 9 && held(platform::vk::kShift)) code = 29;
  if (!keeps_value_under_alt(code) && left_alt_held()) code |= kKeyAlt;
  if (alt_context && (code < 32 || code > 0xFFFF) && !(code & (kKeyAlt | kKeyCtrl))) return;
  if (code == 127) {
    if (held(platform::vk::kControl))
      code = 0x2007F;
    else if (held(platform::vk::kShift))
      code = 0x4007F;
  }
  if (code == '?' && bengali_layout()) {
    code = bengali_key_char();
    ++k.question_marks;
  }
  if (code) key_ring_put(code);
}

// Alt+F10 and Alt+F9 on a form window; true when taken.
bool window_key_up(const platform::Event& e) {
  if (!e.alt_context || (e.scan != kScanF10 && e.scan != kScanF9)) return false;
  window_rec* w = find_window_by_handle(int32_t(e.window));
  platform::Display* d = display();
  if (!w || !w->tree || !d) return false;
  obj_rec* t = w->tree;
  if (e.scan == kScanF10 && (t->elements & kElementsMaximise)) {
    const bool maximised = t->attr & kAttrMaximised;
    d->show(e.window, maximised ? platform::ShowCommand::Restore : platform::ShowCommand::Maximize);
    t->attr ^= kAttrMaximised;
  } else if (t->elements & kElementsMinimise) {
    d->show(e.window, platform::ShowCommand::Minimize);
  }
  return true;
}

void key_down(const platform::Event& e) {
  KeyboardState& k = keyboard_state();
  const bool sys = e.alt_context || e.key == platform::vk::kF1 + 9;
  if (sys && is_left_alt(e.key)) {
    k.alt_alone = true;
    return;
  }
  if (sys && e.key == platform::vk::kDown && k.alt_alone) handle_special_key(0x810016);
  if (sys && e.key == platform::vk::kF1 + 9 && e.alt_context) return;
  k.scan = e.scan;
  k.shift = held(platform::vk::kShift);
  k.right_alt = held(platform::vk::kRMenu);
  k.capital = held(platform::vk::kCapital);
  k.question_marks = 0;
  if (is_left_alt(e.key)) {
    k.alt_alone = true;
    return;
  }
  // X sends no character for Tab with Shift (ISO_Left_Tab): the key is the
  // character, and a "\t" text that follows is dropped.
  if (e.key == platform::vk::kTab && !held(platform::vk::kControl)) {
    queue_key(9, e.alt_context);
    return;
  }
  const Translation t = translate_key(e.key, sys);
  if (!t.code) return;
  queue_key(t.modifiers ? t.code | modifier_bits() : t.code, e.alt_context);
}

// The left Alt let go over a stack window that groups no task's windows
// (a desktop icon's): the window comes up as if the pointer were inside it.
void alt_release_raise(const platform::Event& e) {
  if (!is_left_alt(e.key) || e.scan != kScanLeftAlt || closing_window()) return;
  const auto& stack = window_stack();
  int32_t index = -1;
  for (size_t i = stack.size(); i-- > 1 && index < 0;)
    if (stack[i].window == int32_t(e.window)) index = int32_t(i);
  if (index < 1) return;
  platform::WindowId grouped[kMaxGroupedWindows];
  if (get_task_windows(stack[size_t(index)].window, grouped, kMaxGroupedWindows) > 0) return;
  pointer_position() = {stack[size_t(index)].x + kRaiseInset, stack[size_t(index)].y + kRaiseInset};
  window_stack_op(kStackRaiseAny, index);
  ScreenState& s = screen_state();
  if (s.loop) s.loop->set_timer(e.window, kWakeTimer, kWakeTimerMs);
}

void key_up(const platform::Event& e) {
  KeyboardState& k = keyboard_state();
  const bool sys = e.alt_context || e.key == platform::vk::kF1 + 9;
  if (sys && window_key_up(e)) return;
  alt_release_raise(e);
  if (e.key == platform::vk::kShift && k.shift_used) {
    k.shift_used = false;
    queue_key(kKeyShift, false);
  } else if (e.key == platform::vk::kControl && k.ctrl_used) {
    k.ctrl_used = false;
    queue_key(kKeyCtrl, false);
  } else if (is_left_alt(e.key) && k.alt_alone) {
    k.alt_alone = false;
    queue_key(kKeyAlt, false);
  }
}

void text(const platform::Event& e) {
  if (e.alt) return;  // WM_SYSCHAR: the default procedure's
  for (char16_t c : e.text) {
    // Delete and Tab came as keys already.
    if (c == 0x7F || c == 9) continue;
    queue_key(int32_t(c), e.alt_context);
  }
}

void composition(const platform::Event& e) {
  KeyboardState& k = keyboard_state();
  const int32_t window = int32_t(e.window);
  switch (e.composition) {
    case platform::CompositionPhase::Start:
      k.composing = true;
      set_ime_window(window);
      break;
    case platform::CompositionPhase::Update:
      set_ime_window(window);
      k.composition = copy_to_heap(e.text);
      break;
    case platform::CompositionPhase::Commit:
      set_ime_window(window);
      k.composition = copy_to_heap(e.text);
      flush_ime_result(window, kReasonResult);
      break;
    case platform::CompositionPhase::End:
      // A composition that ends without a commit was cancelled.
      k.composing = false;
      k.composition.reset();
      flush_ime_result(window, kReasonEnd);
      break;
  }
}

bool is_space(char16_t c) { return c == 32 || c == 0x3000; }

bool point_in(const QeRect& r, int32_t x, int32_t y) {
  return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
}

// Only the keyboard the server started itself counts; its name alone does not.
bool soft_keyboard_task(int32_t task) { return is_started_soft_keyboard(task); }

// The soft keyboard's window, from the top of the stack: its task is
// "QeKeyboard", its window object has attr 0x100000 and no main menu follows.
const window_rec* soft_keyboard_window() {
  if (test_state_flag(kFlagNoSoftKeyboard)) return nullptr;
  const auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 1;) {
    const window_rec& w = stack[i];
    if (!soft_keyboard_task(w.task) || !w.tree || !(w.tree->attr & kAttrSoftKeyboard)) continue;
    if (w.tree[1].typ == kMainMenuType) continue;
    return &w;
  }
  return nullptr;
}

// The topmost record when it belongs to the soft keyboard.
const window_rec* soft_keyboard_on_top() {
  const auto& stack = window_stack();
  if (stack.empty() || test_state_flag(kFlagNoSoftKeyboard)) return nullptr;
  const window_rec& top = stack.back();
  return soft_keyboard_task(top.task) ? &top : nullptr;
}

}  // namespace

void HeapUnitsFree::operator()(char16_t* units) const { (void)mem_free(units); }

HeapUnits copy_to_heap(std::u16string_view text) {
  if (text.empty()) return nullptr;
  HeapUnits units(mem_alloc_wchars(long(text.size()) + 1));  // zeroed: the end is there
  if (units) std::copy(text.begin(), text.end(), units.get());
  return units;
}

KeyboardState& keyboard_state() {
  static KeyboardState state;
  return state;
}

bool key_ring_put(int32_t code) {
  KeyboardState& k = keyboard_state();
  const int32_t next = (k.write + 1) % kKeyRingEntries;
  if (next == k.read) return false;
  k.ring[k.write] = code;
  k.write = next;
  k.pending = true;
  return true;
}

bool& key_pending() { return keyboard_state().pending; }

int32_t drain_key_ring(int32_t* buffer) {
  KeyboardState& k = keyboard_state();
  int32_t n = 0;
  while (k.read != k.write) {
    buffer[n++] = k.ring[k.read];
    k.read = (k.read + 1) % kKeyRingEntries;
  }
  buffer[n] = 0;
  return n;
}

int32_t key_state(uint32_t virtual_key) {
  const platform::Display* d = display();
  return d && d->key_down(virtual_key) ? 0x80 : 0;
}

void keyboard_proc(const platform::Event& e) {
  switch (e.type) {
    case platform::EventType::Key:
      keyboard_state().modifiers = e.modifiers;
      if (e.down)
        key_down(e);
      else
        key_up(e);
      break;
    case platform::EventType::Text: text(e); break;
    case platform::EventType::Composition: composition(e); break;
    default: break;
  }
}

int32_t poll_keys() {
  if (!key_pending()) return 0;
  key_pending() = false;
  static int32_t codes[kKeyRingEntries + 1];
  const int32_t n = drain_key_ring(codes);
  for (int32_t i = 0; i < n; ++i) handle_special_key(codes[i]);
  const int32_t code = peek_input_code();
  if (code == -1) return 2;
  if (const window_rec* keyboard = soft_keyboard_on_top()) {
    post_window_event(keyboard->resource, keyboard->task, -1, kEventKey, code & ~kInputMarker);
    if (code == kEscape || code == kAltF4) read_input_record();
  }
  return 2;
}

void set_ime_window(int32_t window) {
  platform::Display* d = display();
  if (!keyboard_state().composing || !d) return;
  const ImeCaret& c = ime_caret();
  d->ime_set_spot(platform::WindowId(window), {c.x, c.y});
}

void flush_ime_result(int32_t window, int32_t reason) {
  KeyboardState& k = keyboard_state();
  std::u16string text = k.composition ? std::u16string(k.composition.get()) : std::u16string();
  k.composition.reset();
  const size_t start = std::find_if_not(text.begin(), text.end(), is_space) - text.begin();
  text.erase(0, start);
  if (!text.empty() && !post_text_input(text.c_str(), window)) {
    for (char16_t c : text)
      if (!is_space(c)) handle_special_key(int32_t(c));
  }
  if (reason == kReasonEnd || reason == kReasonResult) return;
  if (platform::Display* d = display()) {
    d->ime_set_open(platform::WindowId(window), false);
    d->ime_set_open(platform::WindowId(window), true);
  }
}

void enable_window_ime(int32_t window, int32_t on) {
  platform::Display* d = display();
  if (!d) return;
  const window_rec* w = find_window_by_handle(window);
  const bool wants = on && w && w->active_input && field_wants_ime(w->active_input);
  d->ime_enable(platform::WindowId(window), wants);
}

void check_soft_keyboard(int32_t reason, int32_t other) {
  static bool running = false;
  if (running) return;
  const window_rec* keyboard = soft_keyboard_window();
  if (!keyboard) return;
  running = true;
  if (reason == kReasonKillFocus) {
    if (!find_window_by_handle(other)) post_window_event(keyboard->resource, keyboard->task, -1, kWmClose, 0);
  } else {
    int32_t x = 0, y = 0;
    if (reason != kReasonCancelMode) {
      pointer_screen_pos(&x, &y);
      read_mouse_buttons();
    }
    const bool down = pointer_button_word() & 7;
    const QeRect box{keyboard->x, keyboard->y, keyboard->w, keyboard->h};
    // A move or resize under way works in its own rectangle: no work outside.
    if (down && !point_in(box, x, y) && !in_interaction_rect(x, y))
      post_window_event(keyboard->resource, keyboard->task, -1, kWmClose, 0);
  }
  running = false;
}

const window_rec* running_soft_keyboard() { return soft_keyboard_window(); }

}  // namespace qe
