// The press that waits to become a rest event: a button held on an object
// for 200 ms turns into event -84 for the object's task.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

inline constexpr int32_t kPressRestEvent = -84;
inline constexpr uint32_t kPressRestMs = 200;

struct PendingPress {
  obj_rec* tree;    // the type-13 record of the object's tree
  obj_rec* object;
  uint32_t tick;    // when the press began
};
// The record; null when no press waits.
const PendingPress* pending_press();

// Notes a press on `object` now (null: none). The pressed look of another
// object of the same tree that the record held is taken away.
void set_pending_press(obj_rec* object);
// Releases the record.
inline void clear_pressed_obj() { set_pending_press(nullptr); }
// The main loop's step: once the press is 200 ms old, event -84 goes to the
// task of the topmost window showing the object (while a button is still
// held), and the record is released.
void check_pending_press();

}  // namespace qe
