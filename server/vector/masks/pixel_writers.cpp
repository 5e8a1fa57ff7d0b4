#include "server/vector/masks/pixel_writers.h"

#include "server/render/draw_state.h"
#include "server/vector/raster_internal.h"
#include "server/vector/surface.h"

namespace qe {

using raster::marked;

int32_t cell_subpixel_y(const edge_cell& c) {
  const int32_t row = c.y * 256;
  switch (c.kind) {
    case 0:
    case kPartnerRight:
    case kPartnerLeft: return row + 128;
    case kPartnerBelow: return row + 383 - c.coverage;
    case kPartnerAbove: return row + c.coverage - 128;
    default: return row;
  }
}

int pixel_value(const display_rec* d, uint8_t* out, const uint8_t* colour) {
  if (!d || !out || !colour) return 0;
  const raster::Channels c{colour[pixel_order.red], colour[pixel_order.green], colour[pixel_order.blue]};
  switch (d->bytes_per_pixel) {
    case 2: {
      const uint32_t v = raster::pack16(d, c);
      out[0] = uint8_t(v), out[1] = uint8_t(v >> 8);
      return 2;
    }
    case 3:
      out[pixel_order.red] = uint8_t(c.r), out[pixel_order.green] = uint8_t(c.g), out[pixel_order.blue] = uint8_t(c.b);
      return 3;
    case 4:
      out[pixel_order.red] = uint8_t(c.r), out[pixel_order.green] = uint8_t(c.g), out[pixel_order.blue] = uint8_t(c.b);
      out[pixel_order.alpha] = draw_alpha;
      return 4;
    default: return 0;
  }
}

void put_pixel32(display_rec* d, uint8_t* pixel, const uint8_t* colour) {
  if (!d || !pixel || !colour || !d->pixels || d->bytes_per_pixel != 4) return;
  if (pixel < d->pixels || pixel + 4 > d->pixels + d->pixels_size) return;
  const int v = d->alpha & 255;
  const int old_alpha = pixel[pixel_order.alpha];
  if (d->draw_mode == kModeAlpha && v < 255 && old_alpha != 0) {
    raster::ensure_blend_table();
    const auto& t = blend_table();
    for (int ch : {pixel_order.red, pixel_order.green, pixel_order.blue})
      pixel[ch] = uint8_t(t[255 - v][pixel[ch]] + t[v][colour[ch]]);
  } else {
    for (int ch : {pixel_order.red, pixel_order.green, pixel_order.blue}) pixel[ch] = colour[ch];
  }
  pixel[pixel_order.alpha] =
      dest_alpha_mode ? marked(old_alpha + (255 - old_alpha) * v / 255, alpha_marker_mode) : draw_alpha;
}

}  // namespace qe
