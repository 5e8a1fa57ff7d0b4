// Screen pixels and painted rectangles for tests that draw into a form window
// on the memory display.
#pragma once
#include <cstdint>

#include "library/core/heap.h"
#include "server/forms/draw_env.h"
#include "server/objects/object.h"
#include "server/render/draw2d.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/screen_pixels.h"

namespace qe::test {

// The colour (0xRRGGBB) the screen shows at (x, y), through the server's own screen copy.
inline uint32_t screen_rgb(int32_t x, int32_t y) {
  screen_state().display->flush();
  uint8_t* b = read_screen_pixels(x, y, 1, 1, nullptr, 32);
  const uint32_t p = b ? *reinterpret_cast<uint32_t*>(b) & 0xFFFFFF : 0;
  mem_free(b);
  return p;
}

inline uint32_t palette_rgb(int32_t colour) { return palette_entry(colour) & 0xFFFFFF; }

// Fills a rectangle of the window whose head is `head` (window coordinates)
// in `colour`; false when the window's area cannot be selected.
inline bool paint_window_rect(obj_rec* head, const QeRect& r, int32_t colour) {
  draw_env* env = alloc_env();
  const bool selected = select_window_area(head, 0) == 0;
  if (selected) fill_area_rec(r, colour);
  free_env(env);
  return selected;
}

}  // namespace qe::test
