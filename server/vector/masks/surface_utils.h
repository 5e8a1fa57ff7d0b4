// Small settings of software surfaces around the shadow renderer: the clip rectangle, the
// blend value of a transparency, refresh-rectangle lists and figure raster records.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/vector/path_point.h"

namespace qe {

// pixel_flags bit: transparencies count as opacities on this surface.
inline constexpr uint32_t kInvertedTransparency = 0x1000;

// The clip becomes a ∩ b ∩ the surface; 0 when nothing is left (the clip is then unset).
int set_clip_rect(display_rec* d, const QeRect& a, const QeRect& b);
// Blend value and write mode from a transparency (null for none).
void set_blend_from_transparency(display_rec* d, const int32_t* transparency);
// Appends the rectangle (empty ones are ignored) and compacts the heap list, which may move.
QeRect* add_refresh_rect(const QeRect& r, QeRect* list, int32_t* count);

// What the shadow renderer keeps of one figure to tell whether its raster is still good.
struct raster_record {
  path_point* points;
  int32_t count;
  int32_t values[9];
};
// A heap record with its own copy of the points; null (reported) when memory runs out.
raster_record* make_raster_record(const path_point* points, int32_t count, const int32_t values[9]);
void free_raster_record(raster_record* r);

}  // namespace qe
