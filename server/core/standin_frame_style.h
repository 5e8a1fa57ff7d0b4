// Stand-ins of the window-buffer and frame-style values of the window code
// that later work brings.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// The current frame-style values that set_frame_style loads for a window.
struct FrameStyleValues {
  int32_t border_width = 4;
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
// Loads the frame values of a window or object; the design's defaults until
// windows carry settings of their own.
void set_frame_style(const obj_rec* obj);

// For a window object 7 when it is drawn through its own buffer (attribute
// 0x1000, or 0x800 with a buffer), else 0; other objects their attribute bit
// 12; 0 for a bad pointer.
int32_t get_window_buffer_mode(const obj_rec* obj);
// 1 when the object's window is drawn through its own buffer.
int32_t window_mode_bit1(const obj_rec* obj);

}  // namespace qe
