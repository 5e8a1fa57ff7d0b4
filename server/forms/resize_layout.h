// Laying a form out again for a new window size: every object's rectangle
// recomputed from its designed one by its anchors, and the smallest size a
// window may shrink to under the same rules.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct area_rec;

// 1 while a window is laid out for maximising or restoring (laid out even at
// an unchanged size); -1 stops every layout.
extern int32_t maximizing;

// Lays the tree out for the rectangle {x, y, width, height}. 0; -1 for a bad
// tree. Nothing happens when the size is unchanged and `maximizing` is 0.
int32_t set_window_size(obj_rec* tree, int32_t x, int32_t y, int32_t width, int32_t height);
// All objects of one owner and page (owner -1 and page -1: the window's own),
// registers' pages recursively.
void relayout_children(obj_rec* container, int32_t owner, int32_t page, area_rec* areas);
// The splitter lines of an owner that follow their anchors.
void relayout_lines(obj_rec* container, int32_t owner);
// The smallest client width and height of a window tree. 0; -1 for a bad tree.
int32_t min_window_size(obj_rec* tree, int32_t* width, int32_t* height);
// Non-zero when an owner along the object's owner chain has any of the bits
// in its flag word.
int32_t owner_chain_has_flag(obj_rec* object, uint32_t bits);

// Which records of a tree can take focus, kept for the length of a layout;
// 1 when this call built it, 0 when one exists already.
int32_t build_selectable_cache(obj_rec* tree);
void free_selectable_cache();
// The cached answer for the record (a copy of the cached tree answers as the
// tree): 1 or 0; -1 when no cache covers it.
int32_t cached_selectable(const obj_rec* object);

// Applies a graphic box's view again after its size changed.
void gbox_refit_view(obj_rec* object);

}  // namespace qe
