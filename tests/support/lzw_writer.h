// A writer of the Unix compress (LZW) format, for tests of its readers.
#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <vector>

namespace qe::test {

// A compress (LZW) writer with the decoder's conventions: codes LSB first in groups of
// `width` bytes; a width change, and a clear above 9 bits, pad the group to its end.
class LzwWriter {
 public:
  std::vector<uint8_t> encode(const std::vector<uint8_t>& data, size_t clear_after = 0) {
    out_ = {0x1F, 0x9D, 0x90};
    if (data.empty()) return out_;
    uint32_t ent = data[0];
    for (size_t i = 1; i < data.size(); i++) {
      const uint8_t c = data[i];
      auto it = dict_.find(key(ent, c));
      if (it != dict_.end()) {
        ent = it->second;
        continue;
      }
      put(ent);
      if (free_ < 65536) dict_[key(ent, c)] = free_++;
      ent = c;
      if (clear_after && i == clear_after) {
        put(ent);
        clear();
        // The literal after the clear starts the table anew.
        if (++i >= data.size()) return finish_empty();
        ent = data[i];
      }
    }
    put(ent);
    flush(false);
    return out_;
  }
  int widest = 9;

 private:
  static uint64_t key(uint32_t ent, uint8_t c) { return uint64_t(ent) << 8 | c; }
  std::vector<uint8_t> finish_empty() {
    flush(false);
    return out_;
  }
  void put(uint32_t code) {
    for (int b = 0; b < width_; b++, bits_++)
      if (code >> b & 1) group_[bits_ / 8] |= uint8_t(1u << (bits_ % 8));
    if (bits_ == width_ * 8) flush(true);
    if (free_ > max_code_ && width_ < 16) {
      flush(true);
      width_++;
      widest = std::max(widest, width_);
      max_code_ = width_ == 16 ? 65536 : (1u << width_) - 1;
    }
  }
  void clear() {
    put(256);
    if (width_ != 9) flush(true);
    width_ = 9;
    max_code_ = 511;
    free_ = 257;
    dict_.clear();
  }
  // A whole group, or at the end only the bytes used.
  void flush(bool whole) {
    if (bits_ == 0) return;
    const int n = whole ? width_ : (bits_ + 7) / 8;
    out_.insert(out_.end(), group_, group_ + n);
    std::fill(std::begin(group_), std::end(group_), 0);
    bits_ = 0;
  }

  std::vector<uint8_t> out_;
  std::map<uint64_t, uint32_t> dict_;
  uint32_t free_ = 257;
  uint32_t max_code_ = 511;
  int width_ = 9;
  uint8_t group_[16] = {};
  int bits_ = 0;
};

}  // namespace qe::test
