// Stand-ins of the themed window frames and of the drawing state that the
// window area calculation reads: the style's caption height and shade mode
// (for no object, touch sizes off) and the current frame style's widths.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// Byte 0 of word 32 of the style's entry; -1 when its low 16 bits are 0xFFFF.
int32_t style_caption_height(const obj_rec* object, int32_t number);
// How the style shades its menu bar: 0..3.
int32_t style_shade_mode(int32_t number);

// Border and shadow width of the current frame style.
struct FrameStyleWidths {
  int32_t border = 0;
  int32_t shadow = 0;
};
FrameStyleWidths& current_frame_widths();

// Scaled windows: whether a window is drawn scaled, whether an object belongs
// to a scaled menu group, and the server's scale percentage. Nothing is
// scaled until themed frames come; tests set the values.
struct ScaleStandin {
  bool window_scaled = false;
  bool in_group = false;
  int32_t percent = 150;
};
ScaleStandin& scale_standin();
bool window_is_scaled(const obj_rec* window);
bool in_scaled_group(const obj_rec* object);
int32_t scale_percent();

// Whether a window's tree is shown: not hidden (attr 0x800) and server state flag 40 clear.
bool obj_if_shown(const obj_rec* tree);

}  // namespace qe
