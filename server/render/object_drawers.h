// The drawers of the object types that bring their own body: the entries
// obj_draw's drawer table starts with and returns to.
#pragma once
#include <cstdint>

#include "server/render/object_draw.h"

namespace qe {

// The built-in drawer of `type`; empty for types obj_draw draws itself.
object_drawer builtin_object_drawer(int32_t type);

}  // namespace qe
