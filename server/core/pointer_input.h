// The pointer state and the input fifo that the window procedure fills:
// records {code, x, y} of keys and pointer codes, read by the main loop.
#pragma once
#include <cstdint>

namespace qe {

// Button codes of the pointer state.
inline constexpr int32_t kButtonCodeLeft = 0x8000FE;
inline constexpr int32_t kButtonCodeMiddle = 0x8000FD;
inline constexpr int32_t kButtonCodeRight = 0x8000FC;
inline constexpr int32_t kButtonCodeTouch = 0x8000FB;  // a touch press, as mouse_info reports it
// A marker bit on input codes that readers clear.
inline constexpr int32_t kInputMarker = 0x200000;
inline constexpr long kInputRecordSize = 12;

// Pointer procedures.
inline constexpr int32_t kPointerThird = 0;
inline constexpr int32_t kPointerMouse = 1;
inline constexpr int32_t kPointerTouch = 2;

// The pointer in display pixels, y counted up from the bottom edge. It
// starts off every screen, so no object sees the pointer over it before the
// first pointer record.
struct PointerPosition {
  int32_t x = -0x40000000;
  int32_t y = -0x40000000;
};
PointerPosition& pointer_position();
// The buttons held: bit 0 left, bit 1 middle, bit 2 right.
uint32_t& pointer_button_word();

// Pumps the pointer records once through the active pointer procedure and
// gives the position; 1 while a button is held, 0 also without a procedure.
int32_t read_pointer_pos(int32_t* x, int32_t* y);

// What the core keeps of the pointer beside its position and button word.
struct PointerState {
  int32_t wheel = 0;        // accumulated wheel steps
  int32_t button_code = 0;  // the current button code, 0 none
  int32_t mode = kPointerMouse;
  bool widening_off = false;          // touch widening of hit tests switched off
  bool clear_marker_on_read = false;  // the key state that clears the marker when reading
  int32_t last_code = -1;             // the code read_input_record answered last
  // What pointer_moved saw last; the first call always reports a move.
  bool seen = false;
  int32_t last_x = 0, last_y = 0;
  uint32_t last_buttons = 0;
};
PointerState& pointer_state();

// Appends {code, x, y} whole or not at all; false when it does not fit.
bool write_input_record(int32_t code, int32_t x, int32_t y);
// Removes one record, takes its position (unless x or y is -1) and answers
// its code; -1 when less than a whole record is queued (those bytes are dropped).
int32_t read_input_record();
// The first record's code, marker cleared, without removing it; -1 none.
int32_t peek_input_code();

// 0 when position and the three buttons equal the last call's, else 1 (and
// they are kept).
int32_t pointer_moved(int32_t x, int32_t y);
// 2 touch, 1 mouse, 0 the third procedure.
int32_t pointer_mode();

// Hit tolerance around a point: 3 pixels, 16 in touch mode.
int32_t point_tolerance();
// The distance from the pointer to (x, y) when it lies within the tolerance on
// both axes; 0 otherwise and when the pointer is exactly on the point.
int32_t near_point(int32_t x, int32_t y);
// The index of the first largest non-zero value below 1,000,000,000; -1 none.
int32_t index_of_largest(const int32_t values[10]);

}  // namespace qe
