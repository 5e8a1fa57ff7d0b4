// Small pictures in the forms a graphic box's picture elements carry them.
#pragma once
#include <cstdint>
#include <vector>

#include "library/compression/gzip.h"
#include "library/core/heap.h"
#include "tests/support/lzw_writer.h"
// The client library's image API after the server's headers.
#include "library/images/bitmap.h"

namespace qe::test {

using Bytes = std::vector<uint8_t>;

inline void put_le(Bytes& b, size_t at, uint32_t v, int n) {
  for (int k = 0; k < n; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

// A w x h BMP of `bits` (8 with a grey table, 24 or 32), pixel bytes numbered.
inline Bytes bmp_file(int32_t w, int32_t h, int bits) {
  const uint32_t table = bits == 8 ? 1024 : 0, row = uint32_t((w * bits + 31) / 32 * 4);
  const uint32_t offset = 54 + table, size = offset + row * uint32_t(h);
  Bytes b(size, 0);
  put_le(b, 0, 'B' | 'M' << 8, 2), put_le(b, 2, size, 4), put_le(b, 10, offset, 4), put_le(b, 14, 40, 4);
  put_le(b, 18, uint32_t(w), 4), put_le(b, 22, uint32_t(h), 4), put_le(b, 26, 1, 2), put_le(b, 28, uint32_t(bits), 2);
  put_le(b, 34, row * uint32_t(h), 4);
  for (uint32_t i = 0; i < table; i += 4) b[54 + i] = b[55 + i] = b[56 + i] = uint8_t(i / 4);
  for (uint32_t i = offset; i < size; ++i) b[i] = uint8_t(i * 7);
  return b;
}

inline Bytes gzip_of(const Bytes& data) {
  gzip_ctrl(GZIP_ALLOC, -1);
  Bytes out(data.size() + data.size() / 100 + 64);
  long status = 0;
  const long n =
      gzip_compress(&status, long(data.size()), data.data(), long(data.size()), out.data(), long(out.size()));
  gzip_ctrl(GZIP_FREE, -1);
  out.resize(n > 0 ? size_t(n) : 0);
  return out;
}

inline Bytes lzw_of(const Bytes& data) { return LzwWriter().encode(data); }

// PNG or JPEG made by the library's encoders from a BMP.
inline Bytes converted(const Bytes& bmp, bool jpeg) {
  long n = 0;
  void* p = jpeg ? qe_convert_bmp_to_jpeg(bmp.data(), long(bmp.size()), &n, 0)
                 : qe_convert_bmp_to_png(bmp.data(), long(bmp.size()), &n, 0);
  Bytes out;
  if (p && n > 0) out.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
  qe_free(p);
  return out;
}

// An icon file of one w x h entry of 32 bits per pixel.
inline Bytes icon_file(int32_t w, int32_t h) {
  const uint32_t pixels = uint32_t(w * h * 4), mask = uint32_t(((w + 31) / 32 * 4) * h);
  const uint32_t data = 40 + pixels + mask;
  Bytes b(22 + data, 0);
  put_le(b, 2, 1, 2), put_le(b, 4, 1, 2);
  b[6] = uint8_t(w), b[7] = uint8_t(h);
  put_le(b, 10, 1, 2), put_le(b, 12, 32, 2), put_le(b, 14, data, 4), put_le(b, 18, 22, 4);
  put_le(b, 22, 40, 4), put_le(b, 26, uint32_t(w), 4), put_le(b, 30, uint32_t(h * 2), 4);
  put_le(b, 34, 1, 2), put_le(b, 36, 32, 2);
  for (uint32_t i = 0; i < pixels; ++i) b[62 + i] = uint8_t(0x40 + i);
  return b;
}

// Width and height a BMP block states; 0, 0 for none.
inline std::pair<int32_t, int32_t> bmp_size_of(const uint8_t* bmp) {
  qe_bitmap_fileheader file{};
  qe_bitmap_infoheader info{};
  if (!bmp || qe_read_bitmap_structur(intptr_t(bmp), &file, &info) < 0) return {0, 0};
  return {info.width, info.height < 0 ? -info.height : info.height};
}

}  // namespace qe::test
