// Format replacement: the format values of an object description (colour,
// font colour, font, height, style), the search and replace criteria over
// them, and the helpers of the replacement dialog's fields.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "editors/shared/font_families.h"
#include "library/objects/object_desc.h"

namespace qe::resed {

// Any value in a search record; keep the old value in a replace record.
inline constexpr int32_t kFormatAny = -2;
// Any style in a search record (a keep value there also reads as any).
inline constexpr int32_t kStyleAny = -1;
inline constexpr int32_t kDefaultFont = 0xF8;

struct format_criteria {
  int32_t colour = kFormatAny;
  int32_t font_colour = kFormatAny;
  int32_t font = kFormatAny;
  int32_t height = kFormatAny;
  int32_t style = kFormatAny;
};

// The sixteen object-type switches of the dialog, in object order (286 ...).
inline constexpr int kTypeSwitchCount = 16;
using type_switches = std::array<bool, kTypeSwitchCount>;
// The switch of an object type, -1 for types never matched (icons among them).
int type_switch_of(int type);

// The font number: font_type for 0xF8 or 0xFF (0xFF reads -1), else
// font_type + 256 * ext_data[1].
int32_t object_font(const Object& o);

bool format_matches(const Object& o, const format_criteria& search);
void format_replace(Object& o, const format_criteria& replace);
// The object as the replacement would leave it when its type is switched on
// and it matches; true only when that changes its description.
bool format_change(const Object& o, const type_switches& types, const format_criteria& search,
                   const format_criteria& replace, Object* changed);

// A hit: an object of a window of the edited resource (object -1: the
// window's header line in the hit list).
struct format_hit {
  int tree;
  int object;
};
// Appends the objects of `tree` (edited resource current) that the
// replacement would change.
void format_search(int tree, const type_switches& types, const format_criteria& search,
                   const format_criteria& replace, std::vector<format_hit>* hits);
// Replaces in one object and writes it back when it changed: 1 then, else 0.
int format_apply(int tree, int object, const type_switches& types, const format_criteria& search,
                 const format_criteria& replace);

// The font of selector position: 0 any / keep, negative the default font,
// else the family's font number.
int32_t font_of_selector(int position, const std::vector<qe::editors::font_family>& families);

// The form's text shown for a colour value, -1 when it is shown as a swatch.
int colour_sample_text(int value);

}  // namespace qe::resed
