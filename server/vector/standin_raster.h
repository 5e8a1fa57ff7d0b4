// Stand-ins for what later parts of the server provide: the thin, wide and polyline
// drawing, box outlines and image puts of software surfaces, the changed-box growth, the
// current font and text background, and the window the screen drawing goes to.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"

namespace qe {
namespace platform {
class Canvas;
}

// 1/256-pixel or whole-pixel point of a path.
struct path_point {
  int32_t x, y;
  int32_t aux;
  uint8_t marker_kind;
  uint8_t subpath_flags;
  uint8_t flags;
  uint8_t spare;
};

int surface_line(display_rec* d, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int surface_wide_line(display_rec* d, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int surface_polyline(display_rec* d, path_point* points, int32_t count, uint32_t flags);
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
// (screen y = height - server y).
struct ScreenState {
  platform::Canvas* window_dc = nullptr;
  int32_t window_x = 0;
  int32_t window_height = 0;
};
extern ScreenState screen_state;

// What the thin-line stand-ins were asked, for tests of their callers.
struct LineCall {
  int kind;  // 0 line, 1 polyline
  int32_t x0, y0, x1, y1;
  int32_t count;
  uint32_t flags;
  path_point points[8];
};
inline constexpr int kLineCallLog = 64;
extern LineCall line_calls[kLineCallLog];
extern int line_call_count;

}  // namespace qe
