// DEFLATE data made by zlib itself, for tests of our readers.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <vector>

namespace qe::test {

// window_bits as deflateInit2 takes them: -15 raw DEFLATE, 31 a gzip member.
inline std::vector<uint8_t> zlib_deflate(const std::vector<uint8_t>& data, int level, int window_bits) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
  std::vector<uint8_t> out(deflateBound(&z, data.size()) + 64);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace qe::test
