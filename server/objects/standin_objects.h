// Stand-ins for what later parts of the server provide to the object model.
// Each keeps the name and contract of the function it stands for.
#pragma once
#include <cstdint>
#include <vector>

#include "object.h"

namespace qe {

// The window stack's view of one window: the records the object model keeps
// pointing at the right place when trees move.
struct StackWindow {
  obj_rec* tree = nullptr;          // the window's type-13 record
  obj_rec* active_input = nullptr;  // object with the input focus
  int32_t resource = -1;
  int32_t task = -1;
};
// Bottom (index 0) to top.
std::vector<StackWindow>& window_stack();
// The window record that shows the tree holding `rec`, null none.
StackWindow* find_window_of_obj(const obj_rec* rec);

// The task of the input-method editor.
bool is_ime_task(int32_t task);

// Redraws one object (drawing is not there yet: nothing to do).
void _obj_draw(obj_rec* rec);

// The fonts loaded from the current resource's font pool.
void free_rsc_fonts();

}  // namespace qe
