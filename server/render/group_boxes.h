// Group boxes and register page frames: their colours and the frame-line look.
#pragma once
#include <cstdint>

#include "library/qe_types.h"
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

namespace qe {

// The design's group-box background (-1 unset), which the design fills.
int32_t& design_group_box_background();
// The caption height of a group box: the character height plus 2, rounded
// down to even; 0 without a text or for frame kind 4.
int32_t group_caption_height(const qe_wchar* text, int32_t kind);
// The width of an etched group box's caption box for a text `text_w` wide.
int32_t etched_caption_width(const obj_rec* o, int32_t text_w, int32_t char_w, bool own_colour);
// Draws a group box (type 24) or a register's page frame (35): frame, caption
// and background in the look its frame kind asks for.
void draw_group_box(obj_rec* o);
// The group box's drawer for obj_draw's table.
int32_t draw_group_box_obj(obj_rec* o, obj_rec* window, const frame_style& f, int32_t back, int32_t text);

}  // namespace qe
