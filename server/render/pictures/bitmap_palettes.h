// The colour tables of 8-bit pictures on displays with a palette: mapped onto
// server palette entries, which the picture then holds until it gives them back.
#pragma once
#include <cstdint>

namespace qe {

struct image_rec;

// The index the colour 254,254,254 of a picture gets while not -1 (set around
// one mapping by the bitmap drawing).
extern int32_t map_substitute;
// Set while a mapping runs: the messages it lets through may not start another.
extern bool mapping_busy;

// Maps the 8-bit colour table of `picture` onto the server palette. With a
// record the picture stays as it is and the record gets its colour map and
// holds table; without one the picture's table and pixels are rewritten.
// mode 0 prefers entries in use, others may take free ones, 255 maps on any
// display. 1 when mapped.
int32_t map_bitmap_palette(uint8_t* picture, image_rec* rec, int32_t mode);
// Gives back the palette entries a picture holds: those of the holds table,
// else those its colours (or the mapped ones) occupy. Always 0.
int32_t release_bitmap_palette(const uint8_t* picture, const uint8_t* color_map, const uint8_t* palette_holds);
// The colour-table slot of the record's picture that shows `colour` (a palette
// index or packed RGB), added to the table when missing; 0 when no slot is free.
int32_t bitmap_color_index(image_rec* rec, int32_t colour);

}  // namespace qe
