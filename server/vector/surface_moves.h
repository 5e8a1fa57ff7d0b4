// Moving rectangles of pixels inside one surface (scrolling), the server's list of moved or
// finished rectangles, and the splitting of two rectangles into pieces of their union.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/render/display_rec.h"

namespace qe {

// Copies (x, y, w, h) to (dx, dy) of the same surface, overlap-safe. 1, or 0 when nothing
// is left after clipping.
int surface_blit(display_rec* d, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dx, int32_t dy);
// The same on 32-bit surfaces; while state flag 155 is set the destination, moved by the
// surface's screen position, is appended to rect_list when it has room.
int surface_move_rect32(display_rec* d, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dx, int32_t dy);

struct RectList {
  QeRect* items = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};
extern RectList rect_list;
void rect_list_alloc(int32_t capacity);
void rect_list_free();

// Non-overlapping pieces of the union of a and b (or the union itself when it wastes less
// than 1,000 square pixels): the number of pieces written, 0 when they neither overlap
// nor line up.
int split_rect_union(const QeRect& a, const QeRect& b, QeRect* out1, QeRect* out2, QeRect* out3);

}  // namespace qe
