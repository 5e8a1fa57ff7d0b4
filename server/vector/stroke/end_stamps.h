// Ready-made stamps of the small symbols drawn most often: the end symbols of lines one
// pixel wide and the round handles on the points of a marked figure.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"
#include "server/vector/geometry.h"
#include "server/vector/standin_raster.h"

namespace qe {

inline constexpr int kFlagMeasureOnly = 258;
inline constexpr int kFlagAntiAliasing = 208;

struct stamp_pixel {
  int32_t x, y;  // pixels from the stamp's centre
  int32_t spare;
  uint8_t coverage, pad[3];
};
struct end_stamp {
  int32_t style;  // last-point form 0x5000..0x9000
  int32_t angle, setback, count;
  stamp_pixel* pixels;
};
inline constexpr int kEndStamps = 4;
// Newest first; entries without pixels are free.
extern end_stamp end_stamps[kEndStamps];
void clear_end_stamps();

// Draws the end symbol at `end` (1/256 pixel) pointing from `neighbour`; returns the
// setback to shorten the line by, 0 for styles without a stamp.
int32_t draw_end_stamp(const GeoPoint& end, const GeoPoint& neighbour, uint32_t colour, display_rec* d, int32_t style);

struct handle_hit {
  int32_t x, y;  // pixels
  int32_t zero[2];
  int32_t element, kind;
};
static_assert(sizeof(handle_hit) == 24);

// The handle centred on (x, y) (1/256 pixel); kind bit 0 the selected-point stamp.
void draw_point_handle(display_rec* d, figure_style* state, int32_t x, int32_t y, int colour_flag, int32_t kind);
// The two handle stamps (0 other points, 1 selected points), made on first use.
const display_rec* point_handle_stamp(int selected);
void clear_point_handles();

}  // namespace qe
