// Field readers and writers on frame bodies, one copy for both ends. A frame
// in a receive buffer starts with its 0 byte and body kind (the six digits
// are not stored); `length` counts from there. Every reader stays inside
// `length`, whatever the peer announced.
#pragma once

#include <cstdint>
#include <vector>

namespace qe::link {

struct FrameCursor {
  uint8_t* data = nullptr;
  long length = 0;  // bytes received of the current frame
  long pos = 0;     // read position
  bool swap = false;  // the peer writes the other byte order

  long left() const { return length > pos ? length - pos : 0; }
  bool used_up() const { return pos >= length; }

  // 0 when fewer than 4 bytes remain (nothing taken).
  uint32_t get_u32();
  // -2 when fewer than 4 remain.
  int64_t peek_u32() const;
  // Sign-extended; 0 when fewer than 2 remain.
  int32_t get_u16();
  // 0 at the end.
  int32_t get_u8();
  // n, or 0 with nothing copied when fewer than n remain.
  long get_bytes(void* out, long n);
  // Units up to and including a 0 unit, or to the frame's end, into at most
  // `capacity` units (always terminated); returns the units stored with the
  // terminator. The text is consumed from the frame even where it is cut.
  // A frame left with just 0,0 after the text counts as consumed.
  long get_text16(char16_t* out, long capacity);
  // Bytes up to and including a 0 byte, or to the frame's end, terminated
  // within `capacity`; returns the bytes stored without the terminator.
  long get_text8(char* out, long capacity);
};

// A send buffer: an 8-byte frame header, then the body. It grows when a field
// does not fit: the capacity becomes the body + the field + 1,008 bytes.
class FrameBuilder {
 public:
  explicit FrameBuilder(long capacity);

  long capacity() const { return long(buf_.size()); }
  long body_size() const { return held_; }
  uint8_t* frame() { return buf_.data(); }
  uint8_t* body() { return buf_.data() + 8; }
  void clear() { held_ = 0; }

  void put_u32(uint32_t v);
  void put_u16(uint16_t v);
  void put_bytes(const void* data, long n);

 private:
  uint8_t* room(long n);

  std::vector<uint8_t> buf_;
  long held_ = 0;
};

}  // namespace qe::link
