// Stand-in for what a later part of the server provides: the window the screen
// drawing goes to.
#pragma once
#include <cstdint>

#include "server/render/changed_box.h"
#include "server/render/display_rec.h"
#include "server/vector/figure_render.h"
#include "server/vector/path_point.h"
#include "server/win32/primitives.h"
#include "server/win32/put_pixels.h"

struct vector_element;

namespace qe {
namespace platform {
class Canvas;
}

// What screen drawing goes to: the window DC, the window's x origin and its height
// (screen y = height - server y), the valid row range and the per-pixel gradient flag.
struct ScreenTarget {
  platform::Canvas* window_dc = nullptr;
  int32_t window_x = 0;
  int32_t window_height = 0;
  int32_t first_row = 0;
  int32_t last_row = 0x7FFFFFFF;
  bool per_pixel = false;
};
extern ScreenTarget screen_target;

}  // namespace qe
