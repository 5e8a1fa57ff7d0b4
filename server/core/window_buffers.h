// The window-record side of window buffers, the frame-style values a window
// loads, the cascaded placement of a new window, the kept visible parts of
// the rectangle being drawn, drawing marks and the monitor of an object.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct area_rec;

// The current frame-style values that set_frame_style loads for a window.
struct FrameStyleValues {
  int32_t border_width = 4;
  int32_t depth_3d = 2;
  int32_t frame_colour[2] = {35, 35};
  int32_t corner_radius = 0;
  int32_t shadow_width = 0;
  int32_t shadow_extent = 0;
  int32_t alpha[2] = {0, 0};
  int32_t caption_tab = 0;
  int32_t gradient_mode = 0;
  bool shadow = false;  // the design's shadow switch
};
FrameStyleValues& frame_style_values();
// Loads the design's frame values; a window with attribute 0x1000 on a display
// of more than 8 bits takes border width and 3-D depth from its frame byte and
// the border colours from its colour bytes (255: the design's).
void set_frame_style(const obj_rec* obj);

// The tree the forms code works on unbuffered for now (null none), and the
// tree whose image is being taken (always buffered).
extern const obj_rec* unbuffered_tree;
extern const obj_rec* imaged_tree;
// A window record: 7 when drawn through its own buffer, else 0 (below 15
// bits per pixel only trees with attribute 0x800, unless the design's switch
// 0x8 is set). Other objects: their attribute bit 0x1000 as 1. 0 for a bad
// pointer.
int32_t get_window_buffer_mode(const obj_rec* obj);
// Bit 0x1 of the mode of the object's window; 1 for an object of the
// unbuffered tree while the design's colour flags have 0x1000000.
int32_t window_mode_bit1(const obj_rec* obj);
// Bit 0x4 of the mode of the object's window (0 for a bad object).
int32_t window_mode_bit4(const obj_rec* obj);
// Bit 0x2 of the mode of the object's window (0 for a bad object).
int32_t window_mode_bit2(const obj_rec* obj);
// Whether the object is drawn through its window's own buffer: bit 0x4 of
// the window's mode; for a main menu bit 0x2.
int32_t obj_window_mode(const obj_rec* obj);

// Cascades a new window from the last window of the served task (or of its
// parent, or of the same program on the same display): 1 placed, 0 not.
// `x`, `y` is the drawing origin the calculation runs with.
int32_t place_new_window(obj_rec* tree, area_rec* areas, int32_t x, int32_t y);

// The parts of the rectangle not covered by windows above the current one;
// the list is kept (and its count). Null when nothing is visible.
const QeRect* compute_visible_parts(const QeRect& r);
int32_t visible_parts_count();
void free_visible_parts();
// The overlap code of the first kept part the object meets (2 inside); 0 none,
// 1 when no list is kept; sub-menu items 0.
// `head`: the object's window record when the caller has it, which spares
// the walk back to it.
int32_t obj_in_visible_parts(obj_rec* obj, const obj_rec* head = nullptr);
// Set when obj_in_visible_parts found an object only partly inside.
extern int32_t partial_overlap;

// Clears the drawing mark (flag byte A bit 2) of every record of the tree.
void clear_tree_mark(obj_rec* obj);

// The monitor whose horizontal range holds the object's centre: its rectangle
// (server coordinates) and 0; -1 for a bad object; otherwise nothing is
// written and the result is the centre x.
int32_t monitor_rect_of_obj(const obj_rec* obj, int32_t* x, int32_t* y, int32_t* w, int32_t* h);

}  // namespace qe
