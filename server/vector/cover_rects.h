// Rectangles that count as covered by windows for a while: appended to the window stack
// as pseudo-windows, so that the visible pieces of a redraw leave them out.
#pragma once
#include <cstdint>
#include <vector>

#include "server/core/window_stack.h"
#include "server/objects/lookup.h"

namespace qe {

// The index of the top window while forms are drawn; under state flag 172 a cover keeps
// the records up to it only.
inline int32_t top_window_index = 0;

// The window stack as it was before a cover.
struct CoverSaved {
  std::vector<window_rec> stack;
};

// Covers the rectangle, or (with null) the rectangles of rect_list. Null when there is
// nothing to cover.
CoverSaved* push_cover_rects(const QeRect* r);
// Restores the stack of a cover, carrying over the buffer surfaces and gradient records
// made meanwhile; a record that no cover handed out is ignored.
void pop_cover_rects(CoverSaved* saved);

}  // namespace qe
