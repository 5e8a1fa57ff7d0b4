// Shared inside the drawing layer only: access to the engine's objects behind
// Region and Surface, and the per-format pixel codecs. Working colours are
// 32-bit words 0xAARRGGBB in the convention (straight or premultiplied) of the
// format they come from.
#pragma once
#include <pixman.h>

#include <cstddef>
#include <cstdint>

#include "platform/gfx.h"

namespace qe::platform {

struct RegionAccess {
  static pixman_region32_t* get(Region& r) {
    return reinterpret_cast<pixman_region32_t*>(r.storage_);
  }
  static const pixman_region32_t* get(const Region& r) {
    return reinterpret_cast<const pixman_region32_t*>(r.storage_);
  }
};

struct SurfaceAccess {
  static pixman_image_t* image(const Surface& s) { return s.image_; }
  static uint32_t nearest_index(const Surface& s, uint32_t argb);
};

namespace gfx {

constexpr uint32_t argb_of(Rgb c) {
  return uint32_t{c.a} << 24 | uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
}
constexpr Rgb rgb_of(uint32_t v) {
  return Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
             static_cast<uint8_t>(v >> 24)};
}

// x * a / 255 with the engine's rounding, so hand-made and engine results agree.
constexpr uint32_t mul_un8(uint32_t x, uint32_t a) {
  const uint32_t t = x * a + 0x80;
  return (t + (t >> 8)) >> 8;
}
uint32_t premultiply(uint32_t argb);
uint32_t unpremultiply(uint32_t argb);

// Stored value <-> working colour for every format but Index8 (which needs the
// surface's table; use Surface::encode/decode).
uint32_t encode_direct(PixelFormat f, uint32_t argb);
uint32_t decode_direct(PixelFormat f, uint32_t value);

// The engine's name of a format.
pixman_format_code_t pixman_format(PixelFormat f);

// Stored value of pixel x of a row, and its writer: the per-format pixel
// access of every primitive.
uint32_t read_value(PixelFormat f, const uint8_t* row, int32_t x);
void write_value(PixelFormat f, uint8_t* row, int32_t x, uint32_t value);

// Reads n pixels of row y from column x as working colours.
void load_row(const Surface& s, int32_t x, int32_t y, int32_t n, uint32_t* out);
// Writes n working colours to row y from column x.
void store_row(Surface& s, int32_t x, int32_t y, int32_t n, const uint32_t* in);
// Writes one stored value n times (the copy raster operation).
void fill_row(Surface& s, int32_t x, int32_t y, int32_t n, uint32_t value);
// Combines one stored value with n stored pixels bitwise.
void rop_row(Surface& s, int32_t x, int32_t y, int32_t n, uint32_t value, Rop2 op);
// Copies row `y` of box `b` (stored pixels already written) to the box's
// other rows, for formats of whole bytes per pixel; false for A1.
bool repeat_first_row(Surface& s, const Rect& b);
// Converts working colours of format `from` to the convention of `to`:
// straight <-> premultiplied where both carry alpha; otherwise unchanged.
void convert_alpha(uint32_t* row, int32_t n, PixelFormat from, PixelFormat to);
// True when converting from `from` to `to` needs convert_alpha.
bool alpha_conversion_needed(PixelFormat from, PixelFormat to);

// Where a copy of `src_rect` (cut to `src_bounds`) to device point `dst`
// lands: the destination rectangle and the offset from destination to source
// coordinates. False when nothing is left.
struct CopyPlan {
  Rect dst;
  int64_t dx = 0, dy = 0;  // source = destination + (dx, dy)
};
bool plan_copy(Point dst, const Rect& src_rect, const Rect& src_bounds, CopyPlan* out);

}  // namespace gfx
}  // namespace qe::platform
