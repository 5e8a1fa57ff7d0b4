// Stand-ins of the form code that later work brings: the window's frame
// style, the active, scrolled and mouse-over objects, the frame hit test and
// the task's frame style record.
#pragma once
#include <cstdint>

#include "library/resources/design_file.h"
#include "server/forms/focus.h"
#include "server/objects/lookup.h"

namespace qe {

struct window_rec;
struct area_rec;

// The frame style record a task carries with its task icon; none until tasks
// have icons.
const design_style* task_style_record(int32_t task);

struct obj_rec;
// The register object the view scrolling moves now; none until views scroll.
obj_rec* scrolled_view_object();
// Makes `obj` the scrolled object until views scroll by themselves (tests).
void set_scrolled_view_object(obj_rec* obj);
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
