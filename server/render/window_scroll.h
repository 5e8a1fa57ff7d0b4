// Scrolling an area of a window piece by piece: what stays visible moves,
// the strip it uncovers is filled and regenerated while the moved parts count
// as covered.
#pragma once
#include <cstdint>

namespace qe {

// Window scrolling: direction codes and the area moved.
inline constexpr int32_t kScrollLeft = -11;   // content moves right
inline constexpr int32_t kScrollRight = -12;  // content moves left
inline constexpr int32_t kScrollUp = -13;     // content moves towards smaller y
inline constexpr int32_t kScrollDown = -14;   // content moves towards larger y
struct ScrollArea {
  int32_t x, y, w, h;  // window coordinates, added to the drawing origin
  int32_t code;        // kScrollLeft .. kScrollDown
  int32_t distance;
};
// Fill colour for the uncovered strip: -1 the window background, kNoScrollFill none.
inline constexpr int32_t kNoScrollFill = -2;
// At most this many scrolled areas are recorded per piece.
inline constexpr int32_t kScrollRecords = 499;
// Scrolls the area of the window of stack index `window` piece by piece; the
// uncovered strips are filled with `fill` and regenerated. The pieces scrolled.
int32_t scroll_window_area(const ScrollArea& area, int32_t window, int32_t fill);
// The scrolled areas of the last piece scrolled (for tests and the refresh).
int32_t scrolled_area_count();

// Comparator the scrolling sorts its pieces with instead of the one its
// direction picks; null: by direction.
extern int (*scroll_compare)(const void*, const void*);

}  // namespace qe
