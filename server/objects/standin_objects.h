// Stand-ins for what later parts of the server provide to the object model.
// Each keeps the name and contract of the function it stands for.
#pragma once
#include <cstdint>
#include <vector>

#include "object.h"
#include "server/core/window_stack.h"
#include "server/render/object_redraw.h"

namespace qe {

// The task of the input-method editor.
bool is_ime_task(int32_t task);


}  // namespace qe
