// Stand-ins of what moving and resizing calls and later work brings: the
// pointer's shape and the lower pointer limit. (Placing the pointer,
// set_cursor_pos, stands in standin_pressing.h.)
#pragma once
#include <cstdint>

namespace qe {

// The core's pointer shape number; kept, for tests.
void set_cursor_form(int32_t form);
int32_t cursor_form();
// The lowest y the pointer may take: none yet (0).
int32_t lower_pointer_limit();

}  // namespace qe
