// Which part of a frame lies under a point, and whether a press there drags
// the whole window.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct area_rec;

// Frame parts under a point.
enum FramePart : int32_t {
  kHitNone = -1,
  kHitTopLeft = 0, kHitTop = 1, kHitTopRight = 2, kHitRight = 3,
  kHitBottomRight = 4, kHitBottom = 5, kHitBottomLeft = 6, kHitLeft = 7,
  kHitInside = 8,
  kHitSystemIcon = 9, kHitCaption = 11, kHitMinimiseButton = 12, kHitMaximiseButton = 13,
  kHitCloseButton = 14, kHitMenuLine = 15,
};

// The part of the object's frame at (x, y) (window coordinates, y up) from
// its area record; `code` gives the extra corner size in its low byte (its
// high byte from 256 up). -1 outside or without a record.
int32_t frame_hit_test(const obj_rec* object, const area_rec* areas, int32_t code, int32_t x, int32_t y);
// Non-zero when a press at (x, y) drags the whole window of the tree.
int32_t is_window_drag_area(obj_rec* tree, int32_t x, int32_t y);

}  // namespace qe
