// Putting device-independent images (8, 16, 24 or 32 bits per pixel, rows bottom-up or
// top-down, optional colour map) into software surfaces.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"

namespace qe {

// clip_mode: image puts clip to the display's clip rectangle. mask: 8-bit surfaces take
// the coverage of images (255, or the source's alpha) instead of their pixels.
struct ImageClipFlags {
  bool clip_mode = false;
  bool mask = false;
};
inline ImageClipFlags image_clip_flags;

// One row to convert: `count` source pixels from pixel `source_x` into `dest` (a pixel
// address of the surface); the alpha plane row, colour map and coverage row are optional.
struct convert_row_desc {
  uint8_t* dest;
  uint8_t* alpha_row;
  int32_t bits;
  int32_t source_x;
  int32_t count;
  const uint8_t* colour_map;
  const uint8_t* mask_row;
};
// 8-bit sources into 8-, 24- and 32-bit surfaces, 24- and 32-bit sources into 24- and
// 32-bit surfaces; other combinations write nothing.
void convert_row(const convert_row_desc& row, const display_rec* d, const uint8_t* source);

// Copies (sx, sy, w, h) of the image to (dx, dy) of the display (null: the current shadow
// display, else the window). `source_height` < 0 for top-down rows. 1 when the pixels went
// to the window, else 0.
int surface_put_image(display_rec* d, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h,
                      int32_t line_bytes, int32_t source_height, int32_t bits, const uint8_t* pixels,
                      const uint8_t* colour_map);

}  // namespace qe
