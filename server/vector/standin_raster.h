// Stand-ins for what later parts of the server provide: the box outlines and image puts
// of software surfaces, the curve flattener, the screen's line, the gradient
// builder, the changed-box growth, the current font and text background, and the window
// the screen drawing goes to.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"
#include "server/vector/path_point.h"

namespace qe {
namespace platform {
class Canvas;
}

int surface_ellipse(display_rec* d, int32_t x, int32_t y, int32_t w, int32_t h, int32_t start, int32_t sweep,
                    int32_t fill, int32_t pen);
int surface_put_image(display_rec* d, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h,
                      int32_t line_bytes, int32_t source_height, int32_t bits, const uint8_t* pixels,
                      const uint8_t* colour_map);

// Grows the display's changed box so that it holds both corners.
void extend_bounding_box(display_rec* d, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// The current font height (12 at start) and the text background colour (-1 = none).
extern int32_t current_font_height;
extern int32_t text_background_colour;

// What screen drawing goes to: the window DC, the window's x origin and its height
// (screen y = height - server y), the valid row range and the per-pixel gradient flag.
struct ScreenTarget {
  platform::Canvas* window_dc = nullptr;
  int32_t window_x = 0;
  int32_t window_height = 0;
  int32_t first_row = 0;
  int32_t last_row = 0x7FFFFFFF;
  bool per_pixel = false;
};
extern ScreenTarget screen_target;

// The curve flattener: the points of an open or closed path with its curves replaced by
// line segments. Until curves are drawn, the points are the segments; *count_out = count.
path_point* flatten_curves(path_point* points, int32_t count, int closed, uint32_t flags, int32_t* count_out);

// The current gradient flags (a fill takes its colours from the gradient record when
// one of the six low bits is set), the second gradient colour, and the builder of the
// current gradient record for a box; the stand-in leaves the record as it is.
extern int32_t gradient_flags;
extern int32_t gradient_second_colour;
void gradient_fill(int32_t colour, int32_t second, int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags,
                   int32_t alpha);

// A line in the current colour on the window DC.
void dc_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// What dc_line was asked, for tests of its callers.
struct DcLine {
  int32_t x0, y0, x1, y1;
  uint8_t palette0[4];  // palette entry 0 when the line was drawn
};
inline constexpr int kDcLineLog = 16;
extern DcLine dc_lines[kDcLineLog];
extern int dc_line_count;

}  // namespace qe
