// Reading the pointer records that the window procedure queues: the button
// fifo of 12-byte records and the 28-byte records of the mouse and touch
// procedures, into the core's pointer state.
#pragma once
#include <cstdint>

namespace qe {

// State word bits of a 12-byte pointer record {state, x, y}.
inline constexpr uint32_t kRecordLeft = 0x10000;
inline constexpr uint32_t kRecordMiddle = 0x100;
inline constexpr uint32_t kRecordRight = 0x1;
inline constexpr uint32_t kRecordWheelAway = 0x1000000;
inline constexpr uint32_t kRecordWheelToward = 0x2000000;
inline constexpr uint32_t kRecordTouch = 0x80000000;
inline constexpr long kPointerRecordSize = 12;
inline constexpr long kPointerFifoSize = 120;
inline constexpr long kModeRecordSize = 28;

struct pointer_record {
  uint32_t state;
  int32_t x, y;  // server coordinates, y counted up from the bottom
};

// The 28-byte record of the mouse and touch procedures' fifos.
struct mode_record {
  int32_t x, y;
  int32_t word2;
  int32_t code;  // a button code, anything else none
  int32_t word4;
  int32_t tick;
  int32_t word6;
};

// Appends a record whole, or nothing when it does not fit: a cut record
// would shift every later one.
bool write_pointer_record(void* fifo, const pointer_record& r);
// The fifo of pointer mode 1 or 2; null until a producer makes it.
void*& mode_fifo(int32_t mode);

// Reads the queued records of `mode` into the pointer state; 1 while a
// button is held, else 0. *x, *y: the pointer position afterwards.
int32_t pump_pointer_events(int32_t* x, int32_t* y, int32_t mode);
// The protocol word of a pointer change: y in bits 14-27, x in 0-13, the
// buttons (1 left, 2 middle, 4 right) from bit 29.
uint32_t pointer_protocol_word(int32_t x, int32_t y, uint32_t buttons);

// A press that an object's event procedure posted to a task as its own event
// (-32 left, -33 middle, -34 right): the pump posts its release (-35, -36,
// -37) once no button is held. Task -1: none.
struct SyntheticPress {
  int32_t task = -1;
  int32_t code = 0;
};
SyntheticPress& synthetic_press();

// The pointer trail's writing: a press starts it with its first sample
// (allocated on first use); the pump appends samples that differ from the
// last in code, or in position and time. A full trail is released and
// started again. False when it could not be allocated.
bool start_pointer_trail(int32_t x, int32_t y, int32_t code);
void append_trail_sample(int32_t x, int32_t y, int32_t code);

// Hands the event writer the pointer: position, buttons, mode, the last
// input code and one pump pass.
void connect_pointer_sources();

}  // namespace qe
