// The drawing primitives of the server: each draws into the current target
// (the software surface when one is set, else the current DC) in server
// coordinates, y upwards.
#pragma once
#include <cstdint>

#include "server/vector/path_point.h"

namespace qe {

struct QeRect;

// A line in the current pen; the far end pixel is left out.
void dc_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// Fills {x, y, w, h} (y the bottom row) with the fill brush's colour; copy
// mode fills, the other modes combine through a one-pixel pen of the same
// colour; in pixel-list mode its pixels are recorded instead. 1, 0 without
// a target.
int32_t fill_rect(const int32_t* rect);
// Marks {x, y, w, h} of the current window surface as changed, ahead of
// drawing it in many pieces: the changed area then stays one rectangle.
void mark_drawn_rect(const int32_t* rect);
// The frame through the corners (x0, y0) and (x1, y1) with the current pen;
// in pixel-list mode its pixels are recorded instead of drawn.
void screen_rect_frame(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// A filled polygon in `fill`, outlined in `frame` (the fill colour for -1; no
// outline when both are -1). Points in whole pixels.
void draw_polygon(const path_point* points, int32_t count, int32_t fill, int32_t frame, uint32_t flags);
// An open polyline with the current pen.
void dc_polyline(int32_t count, const path_point* points, uint32_t flags);
// The ellipse in the box {x, y, w, h}: a fill index of -1 draws the outline
// only; at most 1 x 1 it is one pixel.
void draw_ellipse(int32_t x, int32_t y, int32_t w, int32_t h, int32_t fill, int32_t frame);
// One pixel in a server colour; without a software target a window drawn
// through its own buffer takes it there, at the point relative to the window.
void set_pixel(int32_t x, int32_t y, int32_t colour);
// Moves the screen rectangle {x, y, w, h} to (new_x, new_y), both cut to the screen.
void scroll_dc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t new_x, int32_t new_y);
// The clip from inclusive corners; the whole screen means the window's client area.
void select_clip_rect(int32_t y0, int32_t x0, int32_t x1, int32_t y1);
// Whether the canvas's clip is the one those corners select and holds the
// whole of `box` ({x, y, w, h}, y the bottom row): fills inside it need no
// other clip.
bool clip_selected_around(int32_t y0, int32_t x0, int32_t x1, int32_t y1, const QeRect& box);
// Non-zero: the current clip again; zero: the whole screen.
void restore_clip(int32_t flag);

}  // namespace qe
