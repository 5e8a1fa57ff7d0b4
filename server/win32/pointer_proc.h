// Pointer events of the display become the window procedure's pointer
// messages and 12-byte pointer records for the core's pump; the capture
// follows the button.
#pragma once
#include <cstdint>

#include "platform/display.h"

namespace qe {

// The pointer messages the events stand for.
inline constexpr uint32_t kWmMouseMove = 0x200, kWmLButtonDown = 0x201, kWmLButtonUp = 0x202;
inline constexpr uint32_t kWmRButtonDown = 0x204, kWmRButtonUp = 0x205, kWmMButtonDown = 0x207;
inline constexpr uint32_t kWmMButtonUp = 0x208, kWmMouseWheel = 0x20A, kWmCaptureChanged = 0x215;
inline constexpr uint32_t kWmNcMouseMove = 0xA0, kWmNcLButtonDown = 0xA1, kWmNcLButtonUp = 0xA2;
inline constexpr uint32_t kWmNcRButtonDown = 0xA4, kWmNcRButtonUp = 0xA5, kWmNcMButtonDown = 0xA7;
inline constexpr uint32_t kWmNcMButtonUp = 0xA8, kWmNcMouseLeave = 0x2A2;
inline constexpr uint32_t kWmPointerUpdate = 0x245, kWmPointerDown = 0x246, kWmPointerUp = 0x247;
inline constexpr uint32_t kWmPointerEnter = 0x249, kWmPointerLeave = 0x24A;
inline constexpr uint32_t kWmCancelMode = 0x1F;

// Wheel codes handed to the key ring.
inline constexpr int32_t kKeyWheelAway = 0x800017;
inline constexpr int32_t kKeyWheelToward = 0x800018;

// What the pointer messages keep between them.
struct PointerProcState {
  uint32_t state = 0;        // the state word written last, wheel bits cleared
  int32_t last_key = 0;      // 0x8000FE, 0x8000FC or 0x8000FD
  int32_t pressed_key = 0;   // the key of the held button, 0 none
  int32_t press_x = 0, press_y = 0;
  platform::WindowId last_window = 0;  // the window of the last pointer message
  bool touch_input = false;  // a contact came and not all have gone
  bool activity = false;     // a pointer message came
  int32_t suppress_moves = 0;  // moves still to drop after a contact left
  uint32_t touch_tick = 0;   // when the last touch record was written
  uint32_t presses = 0;      // counts the presses written, to tell one press from the next
};
PointerProcState& pointer_proc_state();

// The message an event stands for (0 for events that are no pointer input).
uint32_t pointer_message_of(const platform::Event& e);
// The window procedure's rows for pointer events: activation of a press,
// move suppression, the pointer records, capture, a shown tooltip and a
// rubber band taken down by a left press, the pop-up check after presses and
// releases; left and middle presses on the frame or the menu bar write no
// record and refocus the modal window.
void pointer_event(const platform::Event& e);
// WM_CANCELMODE: the mode a press began is cancelled (while windows are
// being drawn the modal window is refocused later, state flag 162); the
// soft keyboard is checked.
void cancel_mode();
// The platform's interactive move or resize of `window` ended: it took the
// release of the button that started it, which the pointer records still
// hold. Once no button is down the release is written as if it had come.
void release_after_size_move(platform::WindowId window);
// Turns one pointer message into the pointer state and a record.
void pointer_proc(const platform::Event& e, uint32_t message);

void capture_pointer(platform::WindowId window);
// Releases the capture unless the pop-up that keeps it while shown holds it.
void release_capture_unless_popup();
// The same; -1.
int32_t release_pointer_capture();

// The window under (x, y) in server coordinates: of the last pointer window
// the topmost child under the pointer, or that window; else the display's
// window there (0 over none of ours).
int32_t window_at_point(int32_t x, int32_t y);

// The pointer procedures' reads of the position: mode 0 (keys, no pump),
// mode 1 (mouse) and mode 2 (touch); 1 while a button is held.
int32_t read_pointer_mode0(int32_t* x, int32_t* y);
int32_t read_pointer_mode1(int32_t* x, int32_t* y);
int32_t read_pointer_mode2(int32_t* x, int32_t* y);

}  // namespace qe
