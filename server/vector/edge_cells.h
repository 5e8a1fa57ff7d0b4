// Edges of anti-aliased outlines as runs of edge cells: one per pixel an edge passes,
// telling how the pixel shares the edge with its partner pixel and how much of the edge
// lies inside it.
#pragma once
#include <cstdint>

#include "server/vector/standin_raster.h"

namespace qe {

// Cell kinds: the partner pixel lies at y + 1 (0x10), y - 1 (0x20), x + 1 (0x40) or
// x - 1 (0x80); 0 for an edge through the pixel's middle.
inline constexpr uint8_t kPartnerBelow = 0x10;
inline constexpr uint8_t kPartnerAbove = 0x20;
inline constexpr uint8_t kPartnerRight = 0x40;
inline constexpr uint8_t kPartnerLeft = 0x80;

struct edge_cell {
  int32_t x, y;
  int32_t spare;
  uint8_t coverage;
  uint8_t mark;    // sub-path flags of the edge's start point
  uint8_t kind;    // partner direction
  uint8_t weight;  // length of the edge inside the pixel, 255 for a pixel crossed whole
};

// Indexed by the fraction 0..255 of the cross coordinate: coverage, kind of a mostly
// vertical edge, kind of a mostly horizontal edge, pixel adjustment.
extern const uint8_t (&coverage_table)[256][4];

// A cell of a mostly vertical edge at (x, y) in 1/256 pixel. Returns 1.
int cell_at(int32_t x, int32_t y, int weight, int mark, edge_cell* out);
// Appends the cells of the edge from `from` to `to` (1/256 pixel) at cells[count] and
// returns how many were added; the first may merge into cells[count - 1]. The caller
// provides room for max(|dx|, |dy|) / 256 + 3 cells.
int trace_segment(const path_point* from, const path_point* to, edge_cell* cells, int32_t count);

}  // namespace qe
