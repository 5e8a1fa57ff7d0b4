// Group boxes and register page frames: their colours and the frame-line look.
#pragma once
#include <cstdint>

#include "library/resources/design_file.h"

namespace qe {

struct obj_rec;

struct GroupBoxColors {
  int32_t background;  // object_color
  int32_t caption;     // the caption and frame colour
  int32_t second;      // for blends and the inside gradient
};
// The colours of a group box (type 24) or register (35) with frame entry `f`.
GroupBoxColors group_box_colors(obj_rec* o, const frame_style& f);
// Frame kind 18: f.width rings from the edge inwards in the caption colour
// (its dark shade when it equals the background) and, unless the object's
// colour is -2, the inside filled with the background.
void draw_group_frame_lines(obj_rec* o, const frame_style& f, const GroupBoxColors& c);

}  // namespace qe
