// Where the bytes of one set_bitmap come from, and the setters of its kinds
// that live outside image_setters.cpp. Refusals set set_fkt error words.
#pragma once
#include <cstdint>

#include "object.h"

namespace qe {

struct Incoming {
  enum class From { memory, shared, chunks } from = From::memory;
  const uint8_t* memory = nullptr;
  int32_t task = -1;

  // Copies n bytes into out; false when the transfer broke off. A missing
  // or short shared block gives zeros and its error word.
  [[nodiscard]] bool read(uint8_t* out, int64_t n) const;
};

// A heap block of n + slack bytes holding the n incoming bytes; null on
// failure (the error word set for a failed allocation).
uint8_t* receive_block(const Incoming& in, int64_t n, int64_t slack);
int32_t set_fail(int32_t word);
void redraw_changed(obj_rec* o, bool in_place);

// Kinds 1 to 3 of a bitmap object: its icon layer, transparency and event
// masks, sized at least for the picture so that readers stay inside them.
int32_t bitmap_side_block(obj_rec* o, const Incoming& in, int32_t kind, int32_t size);
// Kind 6 of a bitmap object: a vector object drawn into a 32-bit picture of
// its own box size.
int32_t bitmap_from_vector(obj_rec* o, const Incoming& in, int32_t size);
// An element object's image of item `item`.
int32_t element_image(obj_rec* o, int32_t item, const Incoming& in, int32_t size);

// Graphic boxes and lines by kind: 0 the box's picture, 6 a vector object,
// 8 animation entries, 20 the extra block, negative an image element.
int32_t gbox_data(obj_rec* o, int32_t kind, const Incoming& in, int32_t size, const char* shared_name);
int32_t line_animation(obj_rec* o, const Incoming& in, int32_t size);
// Draws named entries of a box that changed into its raster, then on the
// screen only the places they left and took; false when they have no known
// place and the box is to be drawn anew, whole.
bool gbox_redraw_entries(obj_rec* o, const int32_t* entries, int32_t count);

// A BMP into an image record (bitmap objects also lose their pool and
// module bits); an equal picture is neither stored nor drawn.
int32_t bmp_into_record(obj_rec* o, image_rec* r, const Incoming& in, int32_t size, const char* shared_name);

}  // namespace qe
