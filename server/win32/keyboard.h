// The keyboard of the display: key and text events become the server's key
// codes in the key ring, which the pointer poll drains into the input fifo;
// the input method's composition reaches the focused window's task.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/display.h"

namespace qe {

struct window_rec;

// Key codes.
inline constexpr int32_t kKeyAlt = 0x10000, kKeyCtrl = 0x20000, kKeyShift = 0x40000;
inline constexpr int32_t kKeyFunction = 0x400000, kKeySpecial = 0x800000;
inline constexpr int32_t kKeyRingEntries = 1024;

// The composition string: 16-bit units ending in 0 in a block of the
// server's heap; null when empty.
struct HeapUnitsFree {
  void operator()(char16_t* units) const;
};
using HeapUnits = std::unique_ptr<char16_t[], HeapUnitsFree>;
// A copy of `text` in the server's heap; null for an empty text and, with
// the failure reported, when the block cannot be had.
HeapUnits copy_to_heap(std::u16string_view text);

struct KeyboardState {
  int32_t ring[kKeyRingEntries] = {};
  int32_t write = 0, read = 0;
  bool pending = false;  // the key-pending input flag
  // Modifier memory.
  bool alt_alone = false, shift_used = false, ctrl_used = false;
  // The modifiers as the key being handled saw them (the display's kMod
  // bits); the text of a key reads its key's.
  uint32_t modifiers = 0;
  // The key-down snapshot.
  uint32_t scan = 0;
  bool shift = false, right_alt = false, capital = false;
  int32_t question_marks = 0;  // '?' translated since the key went down
  // The input method.
  bool composing = false;
  bool candidates = false;  // stays clear: the input method draws its own list
  HeapUnits composition;
};
KeyboardState& keyboard_state();

// Appends a code; false (dropped) when 1023 are waiting.
bool key_ring_put(int32_t code);
bool& key_pending();
// Copies the waiting codes into `buffer` (room for kKeyRingEntries), ends
// them with 0 and empties the ring; the count.
int32_t drain_key_ring(int32_t* buffer);
// 0x80 while the virtual key is held, else 0.
int32_t key_state(uint32_t virtual_key);
// The Bengali character for the key just pressed, 0 none.
int32_t bengali_key_char();

// The key rows of the window procedure: Key, Text and Composition events.
void keyboard_proc(const platform::Event& e);

// Step 5 of the pointer poll: the ring into the input fifo through
// handle_special_key; 2 when keys were pending, else 0.
int32_t poll_keys();

// The composition window at the caret of the window's field.
void set_ime_window(int32_t window);
// The window's input method on when `on` is set and its active input field
// takes input-method text, else off.
void enable_window_ime(int32_t window, int32_t on);
// The soft keyboard closes (-8 to its task) when the user works outside it:
// a press outside its box (reasons 31 cancel-mode, 33 mouse-activate and the
// button downs), or the focus going to no server window (reason 8, `other`
// the window that takes it).
void check_soft_keyboard(int32_t reason, int32_t other = 0);
// The window of the soft keyboard the server started, while it runs; null.
const window_rec* running_soft_keyboard();
// Delivers the composition string (reasons 270 end, 271 result, else the
// input method is reset too).
void flush_ime_result(int32_t window, int32_t reason);

}  // namespace qe
