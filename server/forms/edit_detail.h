// Editing modes: what the marking, the presses on the work area and the
// moves and drops of objects share.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;
struct window_rec;

namespace edit_detail {

inline constexpr uint8_t kStatMarked = 0x10;
inline constexpr int32_t kEventWorkArea = -20, kEventMarkedObj = -22;
inline constexpr int32_t kEventMoveRequest = -47, kEventSizeRequest = -48;
inline constexpr int32_t kHitBody = 1;
inline constexpr int32_t kModifierPlain = 1, kModifierCtrl = 3;
inline constexpr int32_t kSideDrag = 99;

// What a press keeps. The window is held by its id: a drag may add windows
// to the stack and move its records.
struct Press {
  obj_rec* tree;
  obj_rec* object;
  int32_t window;
  int32_t hit;
  int32_t mode;    // the editing mode
  int32_t x, y;    // the press, server coordinates
  int32_t ox, oy;  // the window's drawing origin
  bool side_drag;  // a middle- or right-button drag began already
  bool band_marked = false;  // a rubber band of this press marked objects
};

inline bool marked(const obj_rec* o) { return o->stat & kStatMarked; }

// A line of a splitter group: H_LINE or V_LINE whose frame style's high
// nibble is 3 to 7; the lines of one group are marked together.
bool grouped_line(const obj_rec* o);
// Marks (1) or unmarks (0) the object, a grouped line with its whole group.
void set_mark(obj_rec* tree, obj_rec* o, bool on);
// Draws the mark of the object (and its group) as it is now.
void redraw_mark(obj_rec* tree, obj_rec* o);
// Clears every mark of the window but `keep`'s; true when one was cleared.
bool clear_marks(obj_rec* tree, const obj_rec* keep = nullptr);

// Whether the press ends where it began (a click).
bool released_on_the_spot(Press& p);
// The press point relative to the window's client origin: the first trail
// sample when a trail is recorded.
void press_point(const Press& p, int32_t* x, int32_t* y);
// The object of window `w` under the screen point (filter as hit_object);
// 1 found. `element` may be null.
int32_t object_at(window_rec* w, int32_t x, int32_t y, int32_t filter, int32_t* object, int32_t* element);

// Destination values of an event: task, resource, tree, name and value h.
struct Dest {
  int32_t task = -1, rsc = -1, tree = -1, name = -1, h = -1;
};
// Queues `code` for the press's window with the cursor values and the
// destination; key = the current key unless given.
void post(const Press& p, int32_t code, int32_t f, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
          const Dest& dest = {}, int64_t key = -1);

// The moves of objects: a press on an object, and the marked group.
int32_t object_press(Press& p);
int32_t group_press(Press& p, bool after_band);

}  // namespace edit_detail
}  // namespace qe
