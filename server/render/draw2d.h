// The 2D primitives every object, frame and widget is drawn with, and the
// drawing state they read. Coordinates are relative to the drawing origin
// (y upwards); each primitive splits its area into visible pieces and draws
// into the current display or, without one, through the window's DC.
//
// The state lives once: line colour, colour index, line width and style in
// line_state() (gdi_objects.h, mirrored as DrawingState line_colour and
// colour_index for the drawing environment); `fill_colors` are DrawingState
// fill_color and second_fill_color; `draw_mode` is server_draw_mode,
// `draw_alpha`, `draw_transparency`, `alpha_marker_mode` and `vector_target`
// are in draw_state.h; `blend_table` in display_open.h; `current_color` and
// `object_base_color` (with the 3D shades) in DrawingState.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/render/display_rec.h"
#include "server/vector/path_point.h"

namespace qe {

struct obj_rec;

// set_draw_mode (gdi_objects.h) returns the mode, 0 for one other than 0..4, 128.
// Transparency 0..255 (0 opaque); the previous transparency.
int32_t set_draw_alpha(int32_t transparency);
// Line colour and colour index, -1 keeps one; 1.
int32_t set_colors(int32_t line_colour, int32_t colour_index);
// The transparency drawing the object uses, for set_draw_alpha.
int32_t object_transparency(const obj_rec* window, const obj_rec* o);

// Fills {x, y, w, h}; a negative width or height extends left or down from x, y.
void fill_area(int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour);
void fill_area_rec(const QeRect& r, int32_t colour);
// A colour with low byte 254 shows what lies below the object; other colours fill.
void fill_object_background(obj_rec* o, int32_t x, int32_t y, int32_t w, int32_t h, int32_t colour);
// Fills the outer rectangle outside the inner one.
void fill_frame_ring(obj_rec* o, int32_t ox, int32_t oy, int32_t ow, int32_t oh, int32_t ix, int32_t iy,
                     int32_t iw, int32_t ih, int32_t colour);
// rects[0] the outer, rects[1] the inner rectangle.
void fill_frame_ring_rec(const QeRect* rects, obj_rec* o, int32_t colour);

// A line in the current pen.
void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// A line in `colour`, which stays the line colour; -1 draws in the current pen.
void draw_line_colored(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour);
// The outline in line_color, the inside filled unless fill is -1.
void draw_rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t fill);
// Points in whole pixels relative to the origin; polygon_mode other than -1
// draws a polygon; colour other than -1 becomes the line colour.
void draw_polyline(path_point* points, int32_t count, int32_t polygon_mode, int32_t colour, int32_t closing);
void draw_diamond(int32_t x, int32_t y, int32_t w, int32_t h, int32_t fill);
// 0: the text's script class is set only while it is drawn.
int32_t draw_text(int32_t x, int32_t y, const char16_t* text, int32_t colour);

// Blends the source display's rectangle onto the destination display (its
// `next` chain too) or, without one, onto the current display or window.
void alpha_blending(display_rec* dest, display_rec* source, display_rec* dest_rows, int32_t x, int32_t y,
                    int32_t sx, int32_t sy, int32_t w, int32_t h);
// A display with its background pixels onto the current display or the window.
void blit_display(display_rec* d, const uint8_t* background, int32_t x, int32_t y, int32_t sx, int32_t sy,
                  int32_t w, int32_t h, int32_t to_window);

// A text element of the vector renderer as align_text_x reads it.
struct text_element {
  int32_t x;       // whole pixels
  uint8_t style;   // high nibble: alignment
  uint8_t width;   // in 1/256 pixel steps as the renderer keeps it
};
// x in 1/256 pixel, adjusted by the alignment nibble.
int32_t align_text_x(const text_element& e);
// Points of four int32 values (x, y in 1/256 pixel first) moved together
// onto the pixel grid.
void snap_points(int32_t* points, int32_t count);

}  // namespace qe
