// Stand-ins of what moving and resizing calls and later work brings: the
// lower pointer limit and the focus frame of marked objects. (Placing the
// pointer and the pointer's shape stand in standin_pressing.h and
// standin_stack_paths.h.)
#pragma once
#include <cstdint>

namespace qe {

// The lowest y the pointer may take: none yet (0).
int32_t lower_pointer_limit();

struct obj_rec;
// A marked object's focus frame is its mark frame; counted, for tests.
void draw_focus_frame(obj_rec* object);
int32_t& focus_frame_draws();

}  // namespace qe
