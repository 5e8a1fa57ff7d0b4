// Stand-ins of what moving and resizing calls and later work brings: the
// pointer's shape, placing the pointer, the lower pointer limit and the
// icon-list scrolling of a resize.
#pragma once
#include <cstdint>

namespace qe {

// The core's pointer shape number; kept, for tests.
void set_cursor_form(int32_t form);
int32_t cursor_form();
// Puts the pointer at (x, y) (server coordinates) and moves the platform's
// pointer there.
void set_cursor_pos(int32_t x, int32_t y);
// The lowest y the pointer may take: none yet (0).
int32_t lower_pointer_limit();

}  // namespace qe
