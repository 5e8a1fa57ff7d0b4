// A BMP file built in memory: its two headers filled, the colour table and
// the pixels left zero for the caller.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "library/images/bitmap.h"

namespace qe {

inline std::vector<uint8_t> bmp_frame(int32_t width, int32_t height, uint16_t bits, uint32_t colours,
                                      uint32_t pixel_bytes) {
  const uint32_t header = 54 + 4 * colours;
  std::vector<uint8_t> bmp(header + pixel_bytes);
  qe_bitmap_fileheader f{};
  f.type = 0x4d42;
  f.size = header + pixel_bytes;
  f.offset = header;
  std::memcpy(bmp.data(), &f, sizeof f);
  const int32_t info[] = {40, width, height};
  std::memcpy(bmp.data() + 14, info, sizeof info);
  const uint16_t planes_bits[] = {1, bits};
  std::memcpy(bmp.data() + 26, planes_bits, sizeof planes_bits);
  const uint32_t sizes[] = {pixel_bytes, 0, 0, colours};
  std::memcpy(bmp.data() + 34, sizes, sizeof sizes);
  return bmp;
}

}  // namespace qe
