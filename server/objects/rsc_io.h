// Bounded little-endian byte input and output of the resource file code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qe {

// Reads fields from a byte range; every read is checked against the end, and
// a failed read leaves `ok()` false and yields zeros. `swap` reads the other
// byte order.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size, bool swap = false) : p_(data), size_(size), swap_(swap) {}
  bool ok() const { return ok_; }
  void fail() { ok_ = false; }
  size_t pos() const { return pos_; }
  size_t left() const { return ok_ ? size_ - pos_ : 0; }
  bool swapped() const { return swap_; }
  void set_swap(bool s) { swap_ = s; }
  const uint8_t* here() const { return p_ + pos_; }
  bool has(size_t n) {
    if (!ok_ || n > size_ - pos_) ok_ = false;
    return ok_;
  }
  int32_t i32() {
    if (!has(4)) return 0;
    uint32_t v;
    std::memcpy(&v, p_ + pos_, 4);
    pos_ += 4;
    v = le32(v);
    return static_cast<int32_t>(swap_ ? __builtin_bswap32(v) : v);
  }
  int16_t i16() {
    if (!has(2)) return 0;
    uint16_t v;
    std::memcpy(&v, p_ + pos_, 2);
    pos_ += 2;
    v = le16(v);
    return static_cast<int16_t>(swap_ ? __builtin_bswap16(v) : v);
  }
  bool bytes(void* dst, size_t n) {
    if (!has(n)) return false;
    std::memcpy(dst, p_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool skip(size_t n) {
    if (!has(n)) return false;
    pos_ += n;
    return true;
  }
  // A sub-range of n bytes from here (the reader moves past it).
  ByteReader take(size_t n) {
    if (!has(n)) return ByteReader(p_, 0, swap_).failed();
    ByteReader r(p_ + pos_, n, swap_);
    pos_ += n;
    return r;
  }

  static uint32_t le32(uint32_t v) {
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) return __builtin_bswap32(v);
    return v;
  }
  static uint16_t le16(uint16_t v) {
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) return __builtin_bswap16(v);
    return v;
  }

 private:
  ByteReader failed() {
    ok_ = false;
    return *this;
  }
  const uint8_t* p_;
  size_t size_;
  size_t pos_ = 0;
  bool swap_;
  bool ok_ = true;
};

// Appends little-endian fields; in counting mode it only counts.
class ByteWriter {
 public:
  explicit ByteWriter(bool counting = false) : counting_(counting) {}
  size_t size() const { return counting_ ? count_ : out_.size(); }
  std::vector<uint8_t>& data() { return out_; }
  void i32(int32_t v) {
    uint32_t u = ByteReader::le32(static_cast<uint32_t>(v));
    bytes(&u, 4);
  }
  void i16(int16_t v) {
    uint16_t u = ByteReader::le16(static_cast<uint16_t>(v));
    bytes(&u, 2);
  }
  void u8(uint8_t v) { bytes(&v, 1); }
  void bytes(const void* p, size_t n) {
    count_ += n;
    if (counting_ || n == 0) return;
    const auto* b = static_cast<const uint8_t*>(p);
    if (b) out_.insert(out_.end(), b, b + n);
    else out_.insert(out_.end(), n, 0);
  }
  void put32_at(size_t at, int32_t v) {
    if (counting_ || at + 4 > out_.size()) return;
    uint32_t u = ByteReader::le32(static_cast<uint32_t>(v));
    std::memcpy(out_.data() + at, &u, 4);
  }

 private:
  bool counting_;
  size_t count_ = 0;
  std::vector<uint8_t> out_;
};

}  // namespace qe
