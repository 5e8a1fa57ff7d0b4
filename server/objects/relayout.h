// Laying objects out when their window changes size, the nearest line beside
// an object, and the list of linked scroll lines.
#pragma once
#include <cstdint>
#include <vector>

#include "server/objects/lookup.h"

namespace qe {

// The nearest object of `type` beside `object` in the tree: side 1 above, 2
// below, 3 left, 4 right, at most 9999 px away; a negative type compares the
// current rectangles instead of the designed ones. Null when none.
obj_rec* find_adjacent_object(int32_t side, obj_rec* object, obj_rec* tree, int32_t type);
// Lays a window's child out for the window's drawn size (changed descriptions).
void relayout_child(obj_rec* window, obj_rec* child);
// Lays `object` out in its container from its design rectangle and anchors.
void relayout_child(obj_rec* container, obj_rec* object, int32_t type);

// After `object`'s rectangle changed: the objects that take it as an anchor
// (those it owns, unless it is a register, whose pages move with their page
// area; for a line the objects beside it, judged at their designed places),
// and theirs in turn, are laid out anew. *changed receives the union of
// their old and new rectangles (width 0 when none moved), *numbers (when
// given) their numbers; the number moved.
int32_t relayout_followers(obj_rec* object, QeRect* changed, std::vector<int32_t>* numbers = nullptr);

// The linked scroll lines of a line object's group, highest `elements` first;
// 1 when it built the list, 0 when one exists already.
int32_t collect_scroll_links(obj_rec* line);
void free_scroll_links();
obj_rec** scroll_links(int32_t* count);

}  // namespace qe
