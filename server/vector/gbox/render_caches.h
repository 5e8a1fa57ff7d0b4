// The records a box's drawing passes leave behind and how each is freed:
// element rasters, sprites, and the renderer's block and shape caches.
#pragma once
#include <cstdint>

#include "server/objects/object.h"
#include "server/render/display_rec.h"

namespace qe {

// The blurred effect raster of one element and slot, and what it was made from: a
// figure that only moved keeps it. Positions and sizes in pixels, the distance in
// 1/256 pixel.
struct gbox_element_raster {
  display_rec* surface;  // owned with its pixels and row tables: the coverage raster
  void* pixels[2];       // owned: the figure's coverage shifted by the blur origin, the points' copy
  int32_t x, y;          // composite rectangle
  int32_t w, h;
  int32_t count;         // points in pixels[1]
  int32_t blur_w, blur_h;
  int32_t distance, rotation;
  int32_t centre[2];     // rotation centre minus point 0
  int32_t pen_width, line_style;
  uint32_t style_flags;
  int32_t offset[2];       // the effect's offset vector
  int32_t blur_origin[2];  // half the blur sizes
  int32_t kind;            // of the effect it was made for
};
void free_element_raster(gbox_element_raster* raster);

// A saved block of the surface: its rectangle, its pixels (owned) and a
// second buffer that belongs to the pass it was made in.
struct gbox_sprite {
  int32_t x, y, w, h;
  void* pixels;
  void* work;
  int32_t size;
  int32_t word;
};
// Frees both buffers and clears the record (not the record itself).
void free_sprite(gbox_sprite* sprite);
// A new record with its own copy of the pixels; null when the copy fails.
gbox_sprite* copy_sprite(const gbox_sprite* sprite);

// The sprites of the drawing pass under way (the drawing pass fills the list).
extern gbox_sprite* pass_sprites;
extern int32_t pass_sprite_count;

// Entries of the renderer's caches: a block entry owns one buffer, a shape entry two.
struct block_cache_entry {
  int32_t key[7];
  int32_t count;
  void* points;
  int32_t uses;
};
struct shape_cache_entry {
  int32_t box[4];
  int32_t input_count;
  void* input;
  int32_t keys[3];
  int32_t part_counts[2];
  int32_t output_count;
  void* output;
  int32_t uses;
};
// Free the entries' buffers and the array; the renderer forgets a cache it was working with.
void free_block_cache(block_cache_entry* entries, int32_t count);
void free_shape_cache(shape_cache_entry* entries, int32_t count);

}  // namespace qe
