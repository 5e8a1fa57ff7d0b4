#include "link/frames/frame_fields.h"

#include <cstring>

#include "link/frames/frame_format.h"

namespace qe::link {

uint32_t FrameCursor::get_u32() {
  if (left() < 4) return 0;
  const uint32_t v = load_u32(data + pos, swap);
  pos += 4;
  return v;
}

int64_t FrameCursor::peek_u32() const {
  if (left() < 4) return -2;
  return int32_t(load_u32(data + pos, swap));
}

int32_t FrameCursor::get_u16() {
  if (left() < 2) return 0;
  const int16_t v = int16_t(load_u16(data + pos, swap));
  pos += 2;
  return v;
}

int32_t FrameCursor::get_u8() {
  if (left() < 1) return 0;
  return data[pos++];
}

long FrameCursor::get_bytes(void* out, long n) {
  if (n <= 0 || left() < n) return 0;
  std::memcpy(out, data + pos, size_t(n));
  pos += n;
  return n;
}

long FrameCursor::get_text16(char16_t* out, long capacity) {
  long stored = 0;
  while (left() >= 2) {
    const char16_t unit = char16_t(load_u16(data + pos, swap));
    pos += 2;
    if (stored < capacity - 1) out[stored++] = unit;
    if (unit == 0) break;
  }
  if (capacity > 0) {
    if (stored == 0 || out[stored - 1] != 0) out[stored++] = 0;
  }
  // A writer that pads the frame with one 0 unit after the last text leaves
  // 0,0; 0 followed by anything else is a field still to come.
  if (left() == 2 && data[pos] == 0 && data[pos + 1] == 0) pos = length;
  return stored;
}

long FrameCursor::get_text8(char* out, long capacity) {
  long stored = 0;
  while (left() >= 1) {
    const char c = char(data[pos++]);
    if (c == 0) break;
    if (stored < capacity - 1) out[stored++] = c;
  }
  if (capacity > 0) out[stored] = 0;
  return stored;
}

FrameBuilder::FrameBuilder(long capacity) : buf_(size_t(capacity > 8 ? capacity : 8)) {}

uint8_t* FrameBuilder::room(long n) {
  if (held_ + 8 + n > capacity()) buf_.resize(size_t(held_ + n + 1008));
  uint8_t* at = body() + held_;
  held_ += n;
  return at;
}

void FrameBuilder::put_u32(uint32_t v) { store_u32(room(4), v); }
void FrameBuilder::put_u16(uint16_t v) { store_u16(room(2), v); }

void FrameBuilder::put_bytes(const void* data, long n) {
  if (n > 0) std::memcpy(room(n), data, size_t(n));
}

}  // namespace qe::link
