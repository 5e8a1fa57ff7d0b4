// The current gradient: a table of colour steps across the filled box, an optional
// second table and hatch styles, and the vertex mesh for drawing it on the window.
// In-process only; it holds pointers and grows on 64-bit.
#pragma once
#include <cstdint>

namespace qe {

// A stop of a window gradient: position, then 16-bit channels with the 8-bit value in the
// high byte.
struct gradient_vertex {
  int32_t x, y;
  uint16_t red, green, blue, alpha;
};
// A rectangle of the mesh: the indices of its two vertices.
struct gradient_rect {
  uint32_t first, second;
};

inline constexpr int32_t kGradientHorizontal = 0x20;

struct gradient_record {
  int32_t from_color, to_color;
  int32_t capacity;    // entries of the tables
  int32_t flags;       // 0x20: the colours change along x
  int32_t highlight;
  uint8_t* ramp;       // blue, green, red, opacity per step
  uint8_t* ramp_copy;  // the hatch background colours, same form
  uint8_t* dither;     // hatch style per step (0 = none), or null
  int32_t x, y, w, h;  // step 0 of a horizontal gradient lies at x; row y of a vertical one takes step y + h - y - 1
  void* work[4];
  gradient_vertex* vertices;
  gradient_rect* rects;
  int32_t vertex_count;
};

inline gradient_record* current_gradient = nullptr;

}  // namespace qe
