// The event procedure of text lists and tables: keys, presses on rows and
// headers, the rubber band, column resizing and rows dragged elsewhere.
#pragma once
#include <cstdint>

#include "server/core/event_queue.h"
#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct area_rec;
struct list_column;

// What lasts between calls and what a press tracks while it runs.
struct ListPressTracking {
  bool mouse_drag = false;       // a pointer drag selects rows
  bool shift_extension = false;  // Shift extends one range across calls
  int32_t anchor_line = -1, anchor_col = -1;
  EventPosition saved;           // the registers a Shift extension goes on from
  int32_t nesting = 0;           // active calls; a tree view is swapped in at the outer one
  uint32_t scroll_tick = 0;      // when the list last scrolled by itself
  bool row_drag = false;
};
ListPressTracking& list_press_tracking();

// Event codes a list queues or answers.
inline constexpr int32_t kListKeyEvent = -26, kListRangeEvent = -58, kListTabConfiguration = -27;
inline constexpr int32_t kListCaptionEvent = -59, kListRootWindow = -40;

// A press at (x, y) (screen) or a key on the list; see list_events.cpp.
int32_t TextListEventProc(obj_rec* object, int32_t x, int32_t y, int32_t key);
// The focus display: shows the current position in focus state `state`
// (0 shows it as 1) and reads no input.
int32_t TextListEventProc(obj_rec* object, int32_t state);

// The line pressed and released on while the button was held, -1 none.
// Coordinates are screen ones; `area` is the work area in them.
int32_t list_track_press(const list_column* layout, int32_t px, int32_t py, int32_t rows, obj_rec* object,
                         const QeRect& area);
// Selects with the rubber band from (px, py) until the release; the first
// visible line, or -1 when the window went.
int32_t list_pointer_select(obj_rec* object, const QeRect& area, const list_column* layout, int32_t rows,
                            int32_t px, int32_t py);
// Kinds of the rubber band's drawing.
enum : int32_t { kOutlineFirst = 0, kOutlineMove = 1, kOutlineScrolled = 2, kOutlineRemove = 3 };
// Draws the rubber band of a mode-2 list (window coordinates, y up).
void draw_drag_outline(obj_rec* object, const QeRect& previous, const QeRect& rect, const QeRect& area,
                       int32_t kind);
// Waits until more than 24 ms have passed since `last` when repeating; the new tick.
uint32_t wait_scroll_tick(bool repeating, uint32_t last);
// How many 20 ms waits wait_scroll_tick made in all (the pacing counts them).
uint64_t& scroll_tick_waits();

}  // namespace qe
