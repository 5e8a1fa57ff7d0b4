// Which object of a window, and which item or row of it, lies under the
// point where the pointer was last pressed.
#pragma once
#include <climits>
#include <cstdint>

namespace qe {

struct window_rec;
struct obj_rec;
struct QeRect;

// Inclusive on [x, x + w - 1] x [y, y + h - 1]; a width or height of 0 tests
// a line; a negative size never hits.
int32_t point_in_rect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t px, int32_t py);
// Half open on [x, x + w) x [y, y + h) for sizes not negative, else as
// point_in_rect.
int32_t point_in_box(const QeRect& box, int32_t px, int32_t py);
// point_in_box on the object's rectangle; 0 for a null object.
int32_t point_in_obj(const obj_rec* o, int32_t px, int32_t py);

// Filters of hit_object: marked objects only (the object number is not
// given), selectable objects only (for windows whose event mode is 0), or no
// object skipped. Any other value is the number of an object to skip.
inline constexpr int32_t kHitMarkedOnly = -99;
inline constexpr int32_t kHitSelectableOnly = -98;
inline constexpr int32_t kHitAny = INT32_MIN;

// 1 when the last press lies on a visible object of the window (topmost
// first, sub-menus passed over), else 0. `object` gets its number, -1
// otherwise (never set with kHitMarkedOnly); `element` (may be null) the
// icon-list item or text-list row, -1 otherwise. Entries without a tree
// answer 0.
int32_t hit_object(window_rec* w, int32_t* object, int32_t* element, int32_t filter);

}  // namespace qe
