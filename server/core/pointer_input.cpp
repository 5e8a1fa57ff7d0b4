#include "server/core/pointer_input.h"

#include <cmath>
#include <cstdlib>

#include "library/core/fifo.h"
#include "server/core/core_tables.h"
#include "server/core/pointer_pump.h"

namespace qe {
namespace {

constexpr uint32_t kLeftBit = 1, kMiddleBit = 2, kRightBit = 4;

qe_fifo_header* input_fifo() { return static_cast<qe_fifo_header*>(core_tables().input_fifo); }

}  // namespace

PointerPosition& pointer_position() {
  static PointerPosition p;
  return p;
}

uint32_t& pointer_button_word() {
  static uint32_t word = 0;
  return word;
}

int32_t read_pointer_pos(int32_t* x, int32_t* y) {
  const int32_t mode = pointer_mode();
  if (mode != kPointerThird && mode != kPointerMouse && mode != kPointerTouch) {
    if (x) *x = pointer_position().x;
    if (y) *y = pointer_position().y;
    return 0;
  }
  return pump_pointer_events(x, y, mode);
}

PointerState& pointer_state() {
  static PointerState state;
  return state;
}

bool write_input_record(int32_t code, int32_t x, int32_t y) {
  qe_fifo_header* fifo = input_fifo();
  if (!fifo) return false;
  const int32_t record[3] = {code, x, y};
  return fifo_write_whole(fifo, int32_t(kInputFifoSize), record, sizeof record);
}

int32_t read_input_record() {
  qe_fifo_header* fifo = input_fifo();
  if (!fifo) return -1;
  const long queued = fifo_used_bounded(fifo, int32_t(kInputFifoSize));
  if (queued < kInputRecordSize) {
    // A stray tail can never become a record; it would shift every later one.
    unsigned char drop[kInputRecordSize];
    if (queued > 0) fifo_read_bounded(fifo, int32_t(kInputFifoSize), drop, queued);
    return -1;
  }
  int32_t record[3];
  if (fifo_read_bounded(fifo, int32_t(kInputFifoSize), record, sizeof record) != kInputRecordSize) return -1;
  if (record[1] != -1 && record[2] != -1) {
    pointer_position().x = record[1];
    pointer_position().y = record[2];
  }
  if (pointer_state().clear_marker_on_read) record[0] &= ~kInputMarker;
  pointer_state().last_code = record[0];
  return record[0];
}

int32_t peek_input_code() {
  qe_fifo_header* fifo = input_fifo();
  if (!fifo || fifo_used_bounded(fifo, int32_t(kInputFifoSize)) < kInputRecordSize) return -1;
  int32_t record[3];
  if (qe_fifo_read(fifo, record, sizeof record) != kInputRecordSize) return -1;
  qe_fifo_unget(fifo, record, sizeof record);
  return record[0] & ~kInputMarker;
}

int32_t pointer_moved(int32_t x, int32_t y) {
  PointerState& s = pointer_state();
  const uint32_t buttons = pointer_button_word() & (kLeftBit | kMiddleBit | kRightBit);
  if (s.seen && s.last_x == x && s.last_y == y && s.last_buttons == buttons) return 0;
  s.seen = true;
  s.last_x = x;
  s.last_y = y;
  s.last_buttons = buttons;
  return 1;
}

int32_t pointer_mode() { return pointer_state().mode; }

int32_t point_tolerance() { return pointer_mode() == kPointerTouch ? 16 : 3; }

int32_t near_point(int32_t x, int32_t y) {
  const PointerPosition& p = pointer_position();
  const int64_t dx = std::llabs(int64_t(p.x) - x), dy = std::llabs(int64_t(p.y) - y);
  const int32_t tol = point_tolerance();
  if (dx > tol || dy > tol) return 0;
  return int32_t(std::sqrt(double(dx * dx + dy * dy)));
}

int32_t index_of_largest(const int32_t values[10]) {
  int32_t best = -1;
  for (int32_t i = 0; i < 10; ++i) {
    const int32_t v = values[i];
    if (v == 0 || v >= 1000000000) continue;
    if (best < 0 || v > values[best]) best = i;
  }
  return best;
}

}  // namespace qe
