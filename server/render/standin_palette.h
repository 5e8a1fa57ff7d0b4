// The server palette and the blend table as the raster engine reads them. Stand-ins until
// the display layer fills the palette when it opens the display.
#pragma once
#include <cstdint>

namespace qe {

// 256 entries blue, green, red, reserved.
extern uint8_t server_palette[256][4];
// The palette entry of an index, or of the nearest index of a packed colour.
const uint8_t* palette_entry(uint32_t colour);
// The nearest palette index of a colour.
int rgb_to_index(int red, int green, int blue);

// Sets palette entry n (0..255).
void set_color_nr(int n, int red, int green, int blue);

// T[a][v] = a * v / 256; null until make_blend_table.
extern uint8_t (*blend_table)[256];
void make_blend_table();

}  // namespace qe
