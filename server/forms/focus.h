// The input object of a window: giving it the focus and taking it away,
// redrawing one element of a list in its marking, and the dotted focus
// marking that lists, icons and buttons draw around their focused element.
#pragma once
#include <cstdint>

#include <vector>

#include "library/resources/design_file.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct window_rec;

// Mode 1 gives the object the focus, 0 takes it away; bit 0x100 is only
// handed on to the nested call for the previous input object. Always 0.
int32_t SetActiveInputObject(obj_rec* obj, int32_t mode);
// The object being given the focus right now; null otherwise.
obj_rec*& focus_pending_object();
// The input object last given the focus: resource << 24 | tree << 16 |
// object number; 0 when the focus went to a window itself.
int32_t& focus_object_id();

// Redraws element `element` of the list or icon list numbered `id` in the
// window (-1: the tree) in a marking: 0 as its mark says, 1 marked, any
// other value unmarked.
void set_object_focus(window_rec* w, int32_t id, int32_t element, int32_t mode);

// Mode bits of the focus marking.
inline constexpr uint32_t kFocusTextColour = 0x40000000;
inline constexpr uint32_t kFocusEvenLeft = 0x80000000;

// The frame styles of the object being drawn, kept by object drawing while it
// draws: the focus marking follows a frame style of 3 or more (the frame
// style, or the alternative one when that is 0) with rounded outlines.
struct DrawnFrameStyles {
  int32_t frame = 0;
  int32_t alternative = 0;
};
DrawnFrameStyles& drawn_frame_styles();

// Draws the dotted focus marking of the rectangle (relative to the drawing
// origin): every second pixel of as many nested outlines as the design's
// focus width.
void draw_cell_focus(int32_t x, int32_t y, int32_t mode, int32_t width, int32_t height, const frame_style* frame,
                     int32_t frame_kind, int32_t flags, int32_t colour);
// The marking around a text box's lines in the current text colour.
void draw_cell_focus(const QeRect& r, int32_t flags);
// The screen points a marking of `outlines` nested outlines plots, in order:
// the outlines are recorded as drawn (in frame style `style`, a plain
// rectangle below 3) and a point within one pixel of the last one plotted is
// skipped.
struct FocusPoint {
  int32_t x, y;
};
void focus_dots(const QeRect& r, int32_t outlines, std::vector<FocusPoint>* out, int32_t style = 0);

}  // namespace qe
