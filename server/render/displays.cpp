#include <algorithm>

#include "library/images/bitmap.h"
#include "server/core/memory.h"
#include "server/render/display_rec.h"
#include "server/render/draw_state.h"
#include "server/vector/raster_internal.h"
#include "server/vector/surface.h"

namespace qe {
namespace {

inline constexpr uint32_t kDefaultPixelFlags = 0x50;

// The pixel list of point-collecting displays: byte 13 of every entry 255, nothing filled.
void make_point_buffer(int32_t width, int32_t height) {
  const int64_t n = (int64_t(width) + height) * 2 + 1000;
  if (n <= 0 || n > INT32_MAX / int64_t(sizeof(pixel_entry))) return;
  auto* e = static_cast<pixel_entry*>(mem_alloc(long(n * int64_t(sizeof(pixel_entry)))));
  if (!e) return;
  for (int64_t i = 0; i < n; ++i) e[i].flag = 255;
  mem_free(pixel_list.entries);  // the list is server-wide: one buffer at a time
  pixel_list = {e, int32_t(n), 0};
}

}  // namespace

display_rec* create_display(int32_t width, int32_t height, int32_t depth) {
  const int32_t bits = depth & 0x7FFFFFFF;
  if (depth < 0) make_point_buffer(width, height);
  auto* d = static_cast<display_rec*>(mem_alloc(long(sizeof(display_rec))));
  if (!d) return nullptr;
  d->red_shift = 16;
  d->green_shift = 8;
  d->bytes_per_line = int32_t(std::max(0L, qe_calculate_bytesperline(width, bits)));
  d->bits_per_pixel = bits;
  d->bytes_per_pixel = std::max(1, (bits + 1) / 8);
  d->width = width;
  d->height = height;
  d->row_mode = 1;
  d->pixel_flags = kDefaultPixelFlags;
  d->clip_on = 1;
  d->clip_x0 = d->clip_y0 = 0;
  d->clip_x1 = width - 1;
  d->clip_y1 = height - 1;
  d->draw_mode = kModeCopy;
  d->flags = kOwnsPixels;
  set_display_callbacks(d);
  return d;
}

namespace {

// Byte positions of red, green, blue and alpha in a 32-bit pixel of the display.
struct Bytes {
  int r, g, b, a;
};
Bytes bytes_of(const display_rec* d) {
  const int r = d->red_shift / 8 & 3, g = d->green_shift / 8 & 3, b = d->blue_shift / 8 & 3;
  return {r, g, b, 3};
}

uint8_t* pixel_at(const display_rec* d, int32_t x, int32_t y) {
  int64_t off;
  return raster::pixel_offset(d, x - d->origin_x, y - d->origin_y, 4, &off) ? d->pixels + off : nullptr;
}

void over(uint8_t* out, const uint8_t* dst, const uint8_t* src, Bytes db, Bytes sb) {
  const int sa = src[sb.a], da = dst[db.a];
  const int s[3] = {src[sb.r], src[sb.g], src[sb.b]}, d[3] = {dst[db.r], dst[db.g], dst[db.b]};
  const int at[3] = {db.r, db.g, db.b};
  if (sa == 0) {
    if (out != dst) for (int i = 0; i < 4; ++i) out[i] = dst[i];
    return;
  }
  int c[3], a;
  if (sa >= 254) {
    for (int i = 0; i < 3; ++i) c[i] = s[i];
    a = sa;
  } else if (da == 0) {
    for (int i = 0; i < 3; ++i) c[i] = s[i];
    a = raster::marked(sa, alpha_marker_mode);
  } else if (da >= 254) {
    for (int i = 0; i < 3; ++i) c[i] = (s[i] * sa + d[i] * (255 - sa)) / 256;
    a = da;
  } else {
    const int big = sa * (255 - da) + 255 * da, keep = (255 - sa) * da;
    for (int i = 0; i < 3; ++i) c[i] = (d[i] * keep + s[i] * sa * 255) / big;
    a = raster::marked(big / 256, alpha_marker_mode);
  }
  for (int i = 0; i < 3; ++i) out[at[i]] = uint8_t(c[i]);
  out[db.a] = uint8_t(a);
}

}  // namespace

void composite_surfaces(display_rec* dest, const display_rec* source, const display_rec* dest_rows, int32_t x,
                        int32_t y, int32_t sx, int32_t sy, const int32_t piece[4]) {
  if (!dest || !source || !piece || dest->bytes_per_pixel != 4 || source->bytes_per_pixel != 4) return;
  const display_rec* back = dest_rows ? dest_rows : dest;
  const Bytes db = bytes_of(dest), sb = bytes_of(source);
  for (int32_t py = piece[1]; py < piece[1] + piece[3]; ++py)
    for (int32_t px = piece[0]; px < piece[0] + piece[2]; ++px) {
      uint8_t* out = pixel_at(dest, px, py);
      const uint8_t* in = pixel_at(back, px, py);
      const uint8_t* src = pixel_at(source, sx + px - x, sy + py - y);
      if (out && in && src) over(out, in, src, db, sb);
    }
}

}  // namespace qe
