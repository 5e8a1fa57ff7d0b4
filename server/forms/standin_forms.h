// Stand-ins of the form code that later work brings: the window's area
// record and frame style, the active and scrolled objects.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct window_rec;


// The areas of a window: only the client area so far.
struct area_rec {
  QeRect client;
};
// Fills the record for the window: the client area that calculate_window
// gives its rectangle, or the rectangle itself for a window without tree.
void calc_window_areas(const window_rec* w, area_rec* areas);

struct obj_rec;
// The window object recorded as active; none until forms take the focus.
obj_rec* active_window_object();
// The register object the view scrolling moves now; none until views scroll.
obj_rec* scrolled_view_object();
// The frame style of a window: style number, size value (0..6) and whether
// the rounded corners apply at the top as well. Until window frames are
// chosen, a style noted for the window's id, else style 0.
struct WindowFrame {
  int32_t style = 0;
  int32_t size = 0;
  bool top_corners = true;
};
WindowFrame window_frame_style(const window_rec& w);
void note_window_frame_style(int32_t window, const WindowFrame& frame);
// The design's frame width of an object type: the deepest 3-D frame of the
// design until types have widths of their own.
int32_t design_frame_width(int32_t type);

}  // namespace qe
