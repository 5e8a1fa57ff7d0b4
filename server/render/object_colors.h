// What an object looks like when it names nothing itself: its colour (from
// what it stands on), its 3D shades, its frame entry, the check-box geometry
// of a switch and whether it lets what lies below show through.
#pragma once
#include <cstdint>

#include "library/resources/design_file.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

// The object's effective background colour (palette index, RGB or -1);
// DrawingState::current_color becomes the colour it stands on.
int32_t object_color(const obj_rec* o);
// 0.299 red + 0.587 green + 0.114 blue of a palette entry, each term truncated.
int32_t color_luminance(int32_t entry);
// The object's base colour; DrawingState base_colour (object_base_color),
// light_shade and dark_shade are set from it.
int32_t object_shade_colors(const obj_rec* o);
// 1 when the type draws with a frame entry (filled); registers fill one and
// return 0; other types get the all-zero entry and 0. May change a dialogue
// button's attr.
int32_t object_frame_style(obj_rec* o, frame_style* out);
// The check-box square and the text area of a switch, with their frame entries.
int32_t object_frame_insets(obj_rec* o, QeRect* text, QeRect* box, frame_style* entry, frame_style* box_entry);
// 1 when objects below show through.
int32_t object_is_transparent(const obj_rec* o);
// 1 when the object draws no background of its own.
int32_t object_without_background(const obj_rec* o);

// The design's window background colour: its palette index, else 35.
int32_t design_window_color();

// The run-time colour record of an object, in the first bytes of its working
// storage: a flag byte (kRgbBackground, kRgbText, kThinFrame), then the RGB
// background as blue, green, red and the RGB text colour the same way.
inline constexpr uint8_t kRgbBackground = 0x01;
inline constexpr uint8_t kRgbText = 0x04;
inline constexpr uint8_t kThinFrame = 0x40;
uint8_t& runtime_color_flags(obj_rec* o);
uint8_t runtime_color_flags(const obj_rec* o);
// Sets the direct RGB background (and its flag); -1 clears it.
void set_runtime_background(obj_rec* o, int32_t rgb);

}  // namespace qe
