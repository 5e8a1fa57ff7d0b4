// Icon lists (type 32): the grid of items with their cell, image and label
// rectangles, the current item and the scrolling that brings an item into
// view. Rectangles are {x, y, w, h} relative to the list's top-left corner,
// y the bottom row, so rows lie at negative y.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct area_rec;
struct ltext_rec;

// attr flags of icon lists.
inline constexpr uint32_t QE_ICONPLACEMENT_LEFT = 0x10;   // image left, label beside it
inline constexpr uint32_t QE_ICONPLACEMENT_RIGHT = 0x20;  // image right of its label
inline constexpr uint32_t QE_NO_AUTO_SLIDER = 0x80;
inline constexpr uint32_t QE_SHRINK_ICON = 0x400;          // 16-pixel images
inline constexpr uint32_t QE_HORIZONTAL_SLIDER = 0x1000;   // column flow, scrolled sideways
// handle flags of icon lists.
inline constexpr uint32_t QE_SINGLE = 0x40;
inline constexpr uint32_t QE_MULTIPLE = 0x80;
inline constexpr uint32_t QE_ENABLE_DRAG_DROP = 0x80000;
// Scroll-bar elements.
inline constexpr int16_t QE_UP_ARROW = 0x40, QE_DOWN_ARROW = 0x80, QE_VSLIDE = 0x100;
inline constexpr int16_t QE_LEFT_ARROW = 0x200, QE_RIGHT_ARROW = 0x400, QE_HSLIDE = 0x800;
// Window event codes of the scroll directions.
inline constexpr int32_t QE_WINDOW_LEFT = -11, QE_WINDOW_RIGHT = -12, QE_WINDOW_UP = -13, QE_WINDOW_DOWN = -14;
// Set while an off-screen copy of the list is drawn: the grid position stays.
inline constexpr int kFlagIconListCopy = 82;

// The record of an icon list, null for other objects.
ltext_rec* icon_list_of(const obj_rec* object);
// Item rectangle `item` of one of the record's arrays; {} beyond the count.
QeRect icon_rect(const int32_t* rects, const ltext_rec& list, int32_t item);
// The item image size the list asks for, before any zoom; 0 for other objects.
int32_t icon_list_item_size(const obj_rec* object);

// Lays the items out in the client rectangle of `work` (null: the object's
// own size); the pitch x, 0 for a list whose current item is -2.
int32_t layout_icon_list(obj_rec* object, const area_rec* work = nullptr);
// The current item from the grid position, else the stored one.
int32_t icon_list_current(const obj_rec* object);
// Makes item (clamped to the items) current; the item, -1 for an empty list.
int32_t set_icon_list_current(obj_rec* object, int32_t item);
// -1 when the item is in view, else QE_WINDOW_LEFT .. QE_WINDOW_DOWN with the
// new position stored in *h_pos or *v_pos (pixels).
int32_t icon_list_scroll_to(obj_rec* object, int32_t item, const area_rec* work, int32_t* h_pos, int32_t* v_pos);
// The grid's origin in window coordinates: the work area's top-left corner
// moved by the scroll positions. Drawing, hits and presses all place items
// from here. False when the list has no work area.
bool icon_grid_origin(const obj_rec* list, int32_t* x, int32_t* y, QeRect* area = nullptr);
// The item whose image or label holds window point (px, py); -1 between
// items, outside the work area or for a list never laid out.
int32_t icon_list_item_at(const obj_rec* list, int32_t px, int32_t py);
// The scroll ranges of the laid-out content in the client area of `work`
// (null: the object's size), positions cut to them; a list without items
// gets positions 0 and steps 1.
void clamp_list_view(obj_rec* object, const area_rec* work);
// The list's cached item images go (the image size changed or the list goes).
void drop_icon_list_images(ltext_rec& list);

}  // namespace qe
