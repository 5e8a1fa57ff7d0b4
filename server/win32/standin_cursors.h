// Stand-ins of the pointer shapes until cursors come: a slot only remembers
// that a cursor was made for it and the shape number last set.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace qe {

inline constexpr int32_t kCursorSlots = 100;

// The cursor handles by number (0: empty).
std::array<intptr_t, kCursorSlots>& cursor_slots();
// A cursor from a 766-byte icon image (null: a built-in shape); stored in
// slot n unless n is -1. The handle, never 0.
intptr_t create_cursor(int32_t n, const uint8_t* image, int32_t hot_x, int32_t hot_y);
// Empties slot n (nothing for -1 or an empty slot).
void destroy_cursor(int32_t n);
// Shows shape n (0 the arrow); 0.
int32_t set_cursor_shape(int32_t n);
// The shape number set last, -1 none.
int32_t& current_cursor();

}  // namespace qe
