// Switches (a check box with its text) and switch boxes (the box alone):
// the classic framed box with its tick or dot, or the built-in vector figure.
#pragma once
#include <cstdint>

#include "library/resources/design_file.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// The box of a switch (kind 1) or switch box (kind 22) over `box` in `colour`
// (-1 the design's switch colour), with the object's state byte and handle.
void draw_switch_body(obj_rec* o, const QeRect& box, int32_t colour, int32_t kind, int32_t state, uint32_t handle);
// The box by its built-in vector figure ("SwitchBox.qvo" for radio buttons,
// else "CheckBox.qvo"); false when the figure is not loaded.
bool draw_switch_vector(int32_t checked, int32_t mouse_over, obj_rec* o, const QeRect* r);

// The object drawers: a switch's text, its box column and box (1 when its
// frame counts as drawn), and a switch box.
int32_t draw_switch_obj(obj_rec* o, obj_rec* window, const frame_style& f, int32_t back, int32_t text);
int32_t draw_switch_box_obj(obj_rec* o, obj_rec* window, const frame_style& f, int32_t back, int32_t text);

// The frame entry of a switch's box: the one its last ext_data byte names,
// else 16 for radio buttons and 9 for check boxes.
frame_style switch_box_entry(const obj_rec* o);

}  // namespace qe
