// What the display says about the pointer: its buttons, its position in server
// coordinates and what kind of input waits.
#pragma once
#include <cstdint>

namespace qe {

// Input kinds of poll_pointer_state.
inline constexpr int32_t kNoInput = 0;
inline constexpr int32_t kMouseInput = 1;
inline constexpr int32_t kKeyInput = 2;
inline constexpr int32_t kTouchInput = 3;

// The pointer confinement asked for while a button is held, and whether
// the pointer is clipped now.
struct ConfinementRequest {
  bool active = false;
  bool while_pressed = false;
  int32_t x = 0, y = 0, w = 0, h = 0;  // server coordinates
  bool clipped = false;
};
ConfinementRequest& confinement_request();

// Sets at most one button-down flag from the physical buttons (left first,
// then middle, then right; swapped buttons read the right one as left).
void read_mouse_buttons();
// The pointer in server coordinates (y up from the bottom); while contacts
// are down, the stored position. 1.
int32_t pointer_screen_pos(int32_t* x, int32_t* y);
// Lets the display deliver its events, keeps the confinement with the
// buttons, then: 3 for a waiting touch record, 1 for a waiting mouse record;
// without one, 1 while a button is down (3 in touch mode), else 0.
int32_t poll_pointer_state();

}  // namespace qe
