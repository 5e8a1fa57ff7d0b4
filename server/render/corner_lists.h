// Rounded corners: the pixel lists of frame styles 2..23 shared by frames and box
// fills, the anti-aliased lists made from an arc on first use, and the corner
// settings of the next box fill or frame.
#pragma once
#include <cstdint>

namespace qe {

// A corner pixel at (column, row) from the corner point, in orientation 0 (the
// bottom-left corner, y upwards). Coverage 0..255; 0 in a list without coverage.
struct corner_point {
  int8_t column, row;
  uint8_t coverage = 0;  // lists without coverage leave it out
};

struct corner_list {
  const corner_point* points;
  int32_t count;
  int32_t edge_inset;  // straight edges start this much nearer to the corner
  bool with_coverage;
};

inline constexpr int32_t kMaxFrameStyle = 23;

// 0 for none; from 3 on, box fills follow the corner list of style corner_shape - 1.
extern int32_t corner_shape;
// Bits 0..3: the bottom-left, top-left, top-right, bottom-right corner stays square
// (no inset in box fills, a square corner in frames); bits 4..7 open the bottom,
// top, left and right side of a 3D frame; bit 16 takes the first frame colour from
// the second's light shade.
extern int32_t corner_flags;
inline constexpr int32_t kSquareBottomLeft = 0x1;
inline constexpr int32_t kSquareTopLeft = 0x2;
inline constexpr int32_t kSquareTopRight = 0x4;
inline constexpr int32_t kSquareBottomRight = 0x8;
inline constexpr int32_t kOpenSides = 0xF0;
inline constexpr int32_t kLightFirstColour = 0x10000;

// The fixed list of a style (styles above 23 count as 23); null for styles 0 and 1.
const corner_list* fixed_corner_list(int32_t style);
// The anti-aliased list of a style of 3 or more, made on first use from an arc of
// radius style + 1 and kept; null below 3 or when it cannot be made.
const corner_list* smooth_corner_list(int32_t style);

// Inset of box row `row` (0 the outermost) by the list: the column of the last entry
// on that row, 0 for a row without entry or beyond the list.
int32_t corner_row_inset(const corner_list* list, int32_t row);
// Rows a box fill insets at top and at bottom: the list's entries.
inline int32_t corner_rows(const corner_list* list) { return list ? list->count : 0; }

}  // namespace qe
