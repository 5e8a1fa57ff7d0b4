// The colours an object is drawn in: its label colour (the background of a
// selected object) and its text and background colours together.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace qe {

struct obj_rec;

// The label colour: the object's own (active_color, or v_step's low byte for
// raised buttons), else one derived from the object colour.
int32_t object_label_color(const obj_rec* o);

struct text_colors {
  int32_t object = 0, text = 0, back = 0;
  // A BICON drawn white whose icon is all black: the icon colour map with
  // entries 0 and 15 swapped, for the caller to use while it draws it.
  std::optional<std::array<uint8_t, 16>> swapped_map;
};
// Object, text and background colours; a selected, selectable object stands
// on its label colour and its text avoids that colour.
text_colors object_text_colors(const obj_rec* o);

// The text colour of an edit text or list cell: its own, the focus or the
// design's text colour; disabled halfway to the design's disabled text.
int32_t object_text_color(const obj_rec* o);
// The background of an edit text or list cell: its own colour, the focus or
// input background, else the base colour; disabled its object colour.
int32_t object_back_color(const obj_rec* o);
// The text class the text drawer draws the object with: BTEXT and SWITCH 2,
// ETEXT and COMBO_BOX 0x80000002, others 1; null gives the last one.
int32_t object_draw_class(const obj_rec* o);
// The secondary class: 5 for switches, else 0.
int32_t object_draw_subclass(const obj_rec* o);

}  // namespace qe
