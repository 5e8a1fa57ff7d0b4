// The point handles of a graphic box in its edit modes: the list the last
// drawing left, the hit test and the figure a handle belongs to; the tool
// words that give a new figure its colour and the handles their size.
#pragma once
#include <cstdint>
#include <vector>

#include "library/vectors/vector.h"
#include "server/objects/object.h"

namespace qe {

// Tool words after the three edit modes: the colour of a new figure per
// button (left, middle, right; low byte, -1 black or white by the box's
// colour) and the handle size in pixels.
inline constexpr int kGboxFigureColours = 17, kGboxHandleSize = 20;

// One handle: its centre in pixels from the work area's origin (the box's
// client corner, y up as the screen's), the element of its figure.
struct GboxHandle {
  int32_t x, y, w, h;
  int32_t element;
  bool active;
};

// The handles of the box's last drawing; empty until a drawing marks figures.
std::vector<GboxHandle>& gbox_handles(const gbox_rec* box);
void gbox_forget_handles(const gbox_rec* box);

// The last handle (tried from the end) whose square of 2h + 1 pixels around
// it holds (x, y), h half the handle size and at least 1; -1 none.
int32_t gbox_handle_at(const gbox_rec* box, int32_t x, int32_t y);

// The figure of handle *index: its first element (null when the handle list
// or the element is missing). *index becomes relative to the figure's first
// handle; the rotation centre (picture point of its ROTATE_POS scaled by the
// zoom pairs), the angle of its ROTATE and that element's index (-1 none).
vector_element* handle_figure(gbox_rec* box, int32_t* index, int32_t* centre_x, int32_t* centre_y, int32_t* angle,
                              int32_t* angle_element);

// The elements [*start, *end) of the figure holding element i: from its
// start (POS, POS_POLYLINE, POS_POLYGON) to the next selected element or
// figure start.
void figure_range(const vector_element* e, int32_t n, int32_t i, int32_t* start, int32_t* end);

// The colour of a new figure drawn with `button` (0 left, 1 middle, 2 right).
int32_t new_figure_colour(const obj_rec* object, const gbox_rec* box, int button);

}  // namespace qe
