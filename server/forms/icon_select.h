// The selection of icon lists: the rubber band and the plain click change
// the selection bits and redraw exactly the items whose bit changed; the
// marks, drop item and pixel scrolling that dragging items asks for.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct ltext_rec;

// Items whose rectangles and selection bits the record holds: never beyond
// the count, the laid-out rectangles or the bit set.
int32_t icon_item_count(const ltext_rec& l);
bool icon_item_marked(const ltext_rec& l, int32_t item);
// Sets or clears the item's bit (allocating the bit set); true when it changed.
bool icon_item_mark(ltext_rec& l, int32_t item, bool on);
// The item's image (0) or label (1) rectangle in list coordinates; empty
// when the list was not laid out.
QeRect icon_item_rect(const ltext_rec& l, int32_t item, int kind);
// The screen position of the list's item origin (icon_grid_origin) and its
// work area on the screen. False when the list is in no window.
bool icon_list_origin(obj_rec* list, int32_t* x, int32_t* y, QeRect* area = nullptr);
// Draws one item in state 0, 1 or 2 with the pointer capture let go while
// a move or resize holds it.
void redraw_icon_item(obj_rec* list, int32_t item, int32_t state);

// Applies the rubber band (new_window_rect, screen coordinates) by the
// modifier held: plain selects what it touches only, Shift adds, Ctrl
// inverts what it touches against the selection the band started with.
void icon_list_rubber_select(obj_rec* list);
// A click made `item` current (-1 none): every other item is deselected.
// Multiple-selection lists only; 0.
int32_t update_icon_list_selection(obj_rec* list, int32_t item);

// The item a drop would land on in an icon list, -1 none.
int32_t& icon_drop_item(const obj_rec* list);
// The number of selected items, *first the first of them (-1 none).
int32_t icon_list_marked(obj_rec* list, int32_t* first);
// Scrolls the view by pixels (dy < 0 towards the top); 1 when it moved.
int32_t scroll_icon_list(obj_rec* list, int32_t dx, int32_t dy);

}  // namespace qe
