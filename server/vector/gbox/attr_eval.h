// Element attributes of a graphic box: the values key frames give a figure at
// the current animation position, the attribute records of named elements and
// the setter clients reach through the set-bitmap command.
#pragma once
#include <cstdint>

#include "server/objects/object.h"
#include "server/vector/gbox/name_table.h"

namespace qe {

// Attribute numbers (byte 1 of a key frame).
enum GAttr : int {
  kAttrColor = 0, kAttrColorGradient = 1, kAttrLineColor = 2, kAttrLineColorGradient = 3,
  kAttrLineThickness = 4, kAttrTransparency = 12, kAttrLineTransparency = 13, kAttrText = 15,
  kAttrHorizontal = 20, kAttrVertical = 21, kAttrPositionAngle = 22, kAttrPointX = 24, kAttrPointY = 25,
  kAttrShadowDirection = 35, kAttrShadowColor = 36, kAttrShadowTransparency = 37,
  kAttrShadowDiffusion = 38, kAttrShadowDistance = 39, kAttrFaceDirection = 40, kAttrFaceColor = 41,
  kAttrFaceTransparency = 42, kAttrFaceDiffusion = 43, kAttrFaceDistance = 44, kAttrFaceContrast = 45,
  kAttrFaceBorder = 46, kAttrFaceColourValue = 51, kAttrCount = 52,
};
const char* attr_label(int attribute);

// Box flags word bits used by the setter.
inline constexpr int32_t kGboxBorrowedElements = 0x200000, kGboxCode34 = 0x800000,
                         kGboxValuesChanged = 0x8000000;

// Palette entries a and b mixed elapsed/span of the way: red << 24 | green << 16 | blue << 8.
// A zero span or elapsed gives a unchanged.
int32_t interpolate_colour(int32_t a, int32_t b, int32_t span, int32_t elapsed);
// The value of one attribute for the figure being drawn (vs->current_element, or
// `index` for polygon points). p, q, r: the caller's current values (may be null).
int32_t animated_attr_value(gbox_rec* box, int attribute, int32_t index, int32_t* p, int32_t* q, int32_t* r,
                            figure_style* vs);
// The animated position offset of a figure; true when not zero.
bool animated_offset(gbox_rec* box, int32_t index, int32_t* dx, int32_t* dy, bool with_points, figure_style* vs);
// Applies every animated attribute to the style of one figure.
int32_t eval_g_elements(gbox_rec* box, int32_t index, figure_style* vs);
// Writes the overridden parts of every entry's record into its elements.
void apply_entry_overrides(gbox_rec* box);

struct gbox_attr_value {
  double number = 0;
  const char16_t* text = nullptr;  // codes 4, 5, 36, 37
};
// Sets one attribute of a named element; 1 when something changed.
int32_t gbox_set_element_attr(obj_rec* object, gbox_rec* box, vector_element* elements, int32_t count,
                              const char* name, int32_t code, const gbox_attr_value& value, bool redraw,
                              int32_t* entry_out);
// Sets the first entry with a value range to its last (on) or first value; 1, or -1 when none.
int32_t gbox_set_switch(obj_rec* object, int32_t on);
// Converted pointer coordinates into the linked text object ((tree << 16) | object).
void show_pointer_coords(int32_t mode, int32_t linked, const char16_t* x_format, const char16_t* y_format,
                         double x, double y);

}  // namespace qe
