// Refresh rectangles of graphic boxes: the rectangles of changed elements,
// merging and compacting lists, and moving pixels of a box's raster.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/objects/object.h"

namespace qe {

// The bounding box of one element on the box's raster, inclusive corners
// ({0, 0, 0, 0}: nothing recorded), and the element's own rasters.
struct gbox_element_box {
  int32_t x0, x1, y0, y1;
  struct gbox_element_raster* rasters[2];
};

inline constexpr int32_t kChangedRectsRoom = 10000;
inline constexpr int32_t kChangedRectsFull = 100;  // this many become one full rectangle
inline constexpr int32_t kGboxMarginFlag = 1 << 23;

// Cuts `b` against `a`: 0 b unchanged (no overlap, or a cut that would need
// more than two pieces, a inside b among them), 1 b removed (inside a), 2 b
// replaced by what is left, 3 b and `second` together are what is left.
int rect_subtract(const QeRect& a, QeRect* b, QeRect* second);
// Merges pairs whose bounding box costs less than 1,000 extra pixels and is
// crossed by no third rectangle, then joins touching rectangles of one column
// or row. The new count.
int32_t merge_rects(QeRect* list, int32_t count);
// Removes empty rectangles, cuts overlaps apart and merges until the count
// stays; the list is a heap block and may move (the new one is returned).
QeRect* compact_rects(QeRect* list, int32_t* count);
// A negative width or height turns the rectangle round its edge.
QeRect normalize_rect(int32_t x, int32_t y, int32_t w, int32_t h);
// Merges the rectangles of the changed elements (bit set, or all with null)
// from the figure holding `first` over `n` elements into the heap list; the
// new list (the old one when the scratch cannot be had).
QeRect* g_changed_rects(obj_rec* object, QeRect* list, int32_t* count, int32_t first, int32_t n,
                        const uint8_t* changed);
// Moves a 32-bit pixel buffer of w x h by exactly one of dx, dy; 0, or -1.
int ScrollBitmap(uint8_t* pixels, int32_t w, int32_t h, int32_t dx, int32_t dy);

gbox_rec* gbox_of_object(const obj_rec* object);
// While one lives, `object` (a temporary graphic box) has `box` as its record.
class DrawnAsBox {
 public:
  DrawnAsBox(const obj_rec* object, gbox_rec* box);
  ~DrawnAsBox();
  DrawnAsBox(const DrawnAsBox&) = delete;
  DrawnAsBox& operator=(const DrawnAsBox&) = delete;

 private:
  const obj_rec* object_;
  gbox_rec* box_;
};

}  // namespace qe
