// The colours an object is drawn in: its label colour (the background of a
// selected object) and its text and background colours together.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// The label colour: the object's own (active_color, or v_step's low byte for
// raised buttons), else one derived from the object colour.
int32_t object_label_color(const obj_rec* o);

struct text_colors {
  int32_t object = 0, text = 0, back = 0;
};
// Object, text and background colours; a selected, selectable object stands
// on its label colour and its text avoids that colour.
text_colors object_text_colors(const obj_rec* o);

}  // namespace qe
