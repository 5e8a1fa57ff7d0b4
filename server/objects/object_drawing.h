// What the object model calls in the drawing code: object redraws and the
// task predicates, in one include.
#pragma once
#include <cstdint>
#include <vector>

#include "object.h"
#include "server/core/window_stack.h"
#include "server/render/object_geometry.h"
#include "server/render/object_redraw.h"
