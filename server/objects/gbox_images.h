// Picture elements of graphic boxes while they are decoded for drawing, and
// the graphic-box contents the queries hand to clients.
#pragma once
#include <cstdint>

#include "object.h"

struct vector_element;

namespace qe {

// A picture element (kind 25) decoded for drawing: its data word names this
// record through a payload handle and its size word is 0 until the stored
// data are given back.
struct decoded_element_image {
  uint8_t* stored = nullptr;  // the element's data as the client sent them
  int32_t stored_size = 0;
  uint8_t* bitmap = nullptr;  // the decoded picture; may be `stored` itself
  void* extra = nullptr;
  int64_t bytes = 0;  // of `bitmap`, counted against the bound of kept pictures
};

// Registers a heap record (mem_alloc) and returns the handle the element keeps.
int32_t decoded_image_handle(decoded_element_image* record);
// Gives every decoded picture element of the box its stored data and size back
// and frees the decoded pictures and their records.
void restore_gbox_images(gbox_rec* box);
// The decoded record a data word names; null when it names plain data.
decoded_element_image* decoded_image_of(int32_t handle);
// Gives one element its stored data back, as restore_gbox_images does.
void restore_element_image(::vector_element* e);
// Bytes of the decoded pictures elements keep.
int64_t decoded_image_bytes();

// The box's vector data in vector-object file form (a mem_alloc block), its
// picture elements restored first; null with *size 0 when there are none.
uint8_t* gbox_vector_file(gbox_rec* box, long* size);

}  // namespace qe
