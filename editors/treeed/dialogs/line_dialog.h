// The property dialog of horizontal and vertical lines: simple lines keep
// colour and width in the ordinary fields, styled lines a 24-byte style
// record from `color` on (line ends, end sizes and colours, opacities).
#pragma once
#include <array>
#include <cstdint>

#include "library/objects/object_desc.h"

namespace qe::treeed {

inline constexpr int kLineDialogTree = 22;
using LineStyle = std::array<uint8_t, 24>;

LineStyle read_line_style(const Object& o);
// The radio of an end-shape code in the first or second group; codes the
// dialog does not offer show as 0.
int line_shape_radio(int code, bool first_group);
// The code and group of a radio; -1 when it is none of them.
int line_shape_of_radio(int control, bool* first_group);
// Whether the first radio group holds the line's start (horizontal) or its
// end (vertical).
bool first_group_is_start(int type);
// What the dialog writes into the line: a simple kind its colour and kind
// and width in the design; a styled one the record with the colour in
// byte 0 and the in-use bit.
void store_line_style(Object& o, int kind, int width, int32_t colour, const LineStyle& style);
// A swatch colour as the line stores it: above 149 only 254 stays.
int32_t line_colour(int32_t swatch);

// 1 when ended with OK.
int line_properties_dialog(int tree, int object);

}  // namespace qe::treeed
