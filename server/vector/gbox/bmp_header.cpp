#include "server/vector/gbox/bmp_header.h"

#include <cstring>

#include "server/render/server_palette.h"

namespace qe {
namespace {

void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v);
  put16(p + 2, v >> 16);
}

}  // namespace

int32_t write_bmp_header(const display_rec* surface, uint8_t* out) {
  const bool paletted = surface->bits_per_pixel <= 8;
  const int32_t offset = paletted ? kBmpPaletteHeaderSize : kBmpHeaderSize;
  // 64-bit products: a huge surface must not wrap into a small image size.
  const uint64_t image = uint64_t(uint32_t(surface->bytes_per_line)) * uint64_t(uint32_t(surface->height));
  std::memset(out, 0, size_t(kBmpHeaderSize));
  out[0] = 'B', out[1] = 'M';
  put32(out + 2, uint32_t(image + uint64_t(offset)));
  put32(out + 10, uint32_t(offset));
  put32(out + 14, 40);
  put32(out + 18, uint32_t(surface->width));
  put32(out + 22, uint32_t(surface->height));
  put16(out + 26, 1);
  put16(out + 28, uint32_t(surface->bits_per_pixel));
  put32(out + 34, uint32_t(image));
  if (paletted) copy_palette_rgbquad(out + kBmpHeaderSize, 256);
  return offset;
}

}  // namespace qe
