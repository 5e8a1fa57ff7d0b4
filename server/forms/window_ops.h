// Whole-window operations beside the frame events: maximising and restoring
// a window's layout, the smallest outer size of its window, and the visible
// rectangle of an object with the clip made from it.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct window_rec;
struct area_rec;

// Lays the window's tree out over the work area of its monitor and marks it
// maximised (flag 0x40); the frame rectangle before becomes the saved normal
// placement. `areas` receives the tree's areas (null: a record of its own).
// 0; -1 for a window without a valid tree.
int32_t maximize_window(window_rec* w, area_rec* areas);
// Takes the window back to its saved normal placement, kept on the screen. 0;
// -1 for a window without a valid tree.
int32_t restore_window(window_rec* w);
// The smallest outer size of the tree's window: its minimum client size and
// the menu band (the platform's size limits count the client area). 1; 0
// when the tree has no window.
int32_t window_outer_size(const obj_rec* tree, int32_t* width, int32_t* height);
// The object's rectangle in window coordinates, clipped to the client area
// and to every enclosing container (unclipped under state flag 126). Non-zero
// when not empty; an empty rectangle when the object has no window.
int32_t object_visible_rect(const obj_rec* object, QeRect* out);
// Makes that rectangle the clip; windows and menus always pass with 1.
int32_t clip_to_object(const obj_rec* object);

}  // namespace qe
