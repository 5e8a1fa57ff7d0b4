// Single pixels from three colour bytes (blue, green, red in the channel order), and the
// vertical place of an edge inside its cell.
#pragma once
#include <cstdint>

#include "server/render/display_rec.h"
#include "server/vector/edge_cells.h"

namespace qe {

// Row x 256 plus the edge's place inside the row; the row alone for unknown kinds.
int32_t cell_subpixel_y(const edge_cell& cell);
// The pixel of the colour bytes for the surface's depth into out (2, 3 or 4 bytes);
// returns the bytes written (0 for other depths).
int pixel_value(const display_rec* d, uint8_t* out, const uint8_t* colour);
// One pixel of a 32-bit surface at an address inside its buffer; nothing otherwise.
void put_pixel32(display_rec* d, uint8_t* pixel, const uint8_t* colour);

}  // namespace qe
