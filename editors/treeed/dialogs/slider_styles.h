// How the slider dialog's style choices map onto the slider record: knob
// style K (0..8), track style T (0..11), scale position S (0..4), the strip
// icons by orientation and the position selectors.
#pragma once
#include <cstdint>

#include "library/objects/object_desc.h"
#include "library/objects/objects.h"

namespace qe::treeed {

inline constexpr int kKnobStyles = 9, kTrackStyles = 12, kStripVisible = 5;

// Fields of the slider record (qe_get_slider_ext).
enum SliderField : int {
  kSliderRange = 0, kSliderValue = 1, kSliderKind = 2, kSliderMarks = 3, kSliderStyle = 4, kSliderPositionA = 5,
  kSliderColourA = 6, kSliderKnobIcon = 7, kSliderScale = 8, kSliderPositionB = 9, kSliderColourB = 10,
  kSliderTrack = 11, kSliderPositionC = 12, kSliderColourC = 14, kSliderGroup = 15, kSliderPoolKnob = 16,
  kSliderColourD = 18,
};

// Read from the object itself: its h_pos keeps style bit 0x8, which the
// record drops, so knob style 3 comes back as 3.
int knob_style_of(const Object& o);
int track_style_of(const Object& o);
int scale_position_of(const Object& o);

// Writes the record fields of the three choices; the kind (1 or 6).
int slider_styles_to_record(int knob, int scale, int track, slider_ext_rec* rec);

// Selector positions: value v shows as v + 1, -1 as 0.
inline int selector_position(int32_t value) { return value < 0 ? 0 : value + 1; }
inline int32_t selector_value(int position) { return position <= 0 ? -1 : position - 1; }
// The position selectors of the open dialog.
int32_t selector_index(int tree, int object);
void set_selector_index(int tree, int object, int32_t value);

// Horizontal when the slider is less high than wide.
bool horizontal_slider(const Object& o);
const int* knob_icons(bool horizontal);   // kKnobStyles icons of tree -3
const int* track_icons(bool horizontal);  // kTrackStyles icons of tree -3

// The first visible entry of a strip so that `selected` is visible.
int strip_first_visible(int first, int selected, int count);
// One scroll step (-1 left, +1 right) within the bounds; the selection moves
// to the nearest visible entry when it would leave the window.
void scroll_strip(int* first, int* selected, int step, int count);

}  // namespace qe::treeed
