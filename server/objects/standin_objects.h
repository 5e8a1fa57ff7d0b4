// Stand-ins for what later parts of the server provide to the object model.
// Each keeps the name and contract of the function it stands for.
#pragma once
#include <cstdint>
#include <vector>

#include "object.h"
#include "server/core/window_stack.h"

namespace qe {

// The task of the input-method editor.
bool is_ime_task(int32_t task);

// Redraws one object (drawing is not there yet: it only counts the requests).
void _obj_draw(obj_rec* rec);
extern int32_t obj_draws_asked;

}  // namespace qe
