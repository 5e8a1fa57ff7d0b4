// The touch pointers that are down: their ids in the order they came, where
// each was when the last one came and where each is now, and the two-contact
// gesture made from them.
#pragma once
#include <cstdint>

namespace qe {

inline constexpr int32_t kMaxTouchPointers = 10;
// x and y of a start entry that has no position yet.
inline constexpr int32_t kTouchUnset = int32_t(0xff439eb2);

struct active_pointer {
  int32_t id;      // the contact's id
  int32_t window;  // the window it entered
};

struct touch_point {
  int32_t x, y;
  int32_t spare;
  int32_t updated;
  int32_t zoom;  // entry 0 of the current table only
  int32_t spare2[2];
};

struct touch_gesture_record {
  int32_t centre_x, centre_y;
  int32_t zoom;  // current distance of contacts 0 and 1 x 10000 / their start distance
  int32_t min_x, max_x, min_y, max_y;
  int32_t width_change, height_change;
  int32_t count;  // at most 2
};

struct TouchState {
  active_pointer active[kMaxTouchPointers] = {};
  int32_t active_count = 0;
  touch_point start[kMaxTouchPointers] = {};
  touch_point current[kMaxTouchPointers] = {};
  touch_gesture_record gesture = {};
  const touch_gesture_record* current_gesture = nullptr;  // set while two contacts make a gesture
  int32_t current_zoom = 0;
  int32_t last_window = 0;
};
TouchState& touch_state();
// Forgets every contact and the gesture.
void reset_touch_state();

// The entry of a contact id; -1 when it is not tracked.
int32_t touch_index(int32_t id);
// A contact comes: its position becomes current entry n and, unless ten are
// already down, it is appended and the start table takes the current one.
// Its entry, or -1 when it is not tracked.
int32_t touch_enter(int32_t id, int32_t window, int32_t x, int32_t y);
// A contact goes; with fewer than two left the gesture ends.
void touch_leave(int32_t id);
// Removes the contact, moving the later entries (and their positions) down.
void remove_active_pointer(int32_t id);
// A tracked contact moved: its current entry, and its start entry when unset.
// False for a contact that is not tracked.
bool touch_move(int32_t id, int32_t x, int32_t y);
// With two contacts down whose start distance is not 0: the gesture record.
void update_touch_gesture();

}  // namespace qe
