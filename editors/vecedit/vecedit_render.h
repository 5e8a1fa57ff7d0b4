// Renderings of the vector object by the server and the BMP operations the
// canvas and the picture files need.
#pragma once
#include <cstdint>

#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

struct BitmapSize {
  int32_t width, height, size;
};

// The object drawn by the server into (tree, object) at width x height and
// read back as a BMP of `depth` bits (the library's heap; null on failure).
void* vecedit_render_bitmap(int tree, int object, vector_object* vo, int width, int height, long* size, int depth);
// A copy of the top rows and left columns, at most width x height; null when
// the BMP's headers do not fit its size.
void* vecedit_crop_bitmap(const void* bmp, long bmp_size, int width, int height, long* size, BitmapSize* dims);
// Width, height and file size of an uncompressed BMP whose rows lie within
// its size; false otherwise.
bool bmp_dimensions(const void* bmp, long bmp_size, BitmapSize* dims);
// A 32-bit copy of a 24- or 32-bit BMP (24-bit pixels get alpha 255); null
// for other depths and bad headers.
void* vecedit_bitmap_32(const void* bmp, long bmp_size, long* size);
// A 32-bit BMP reduced by 2 or 4: each pixel the channel averages, rounded
// down, of its factor x factor block. 24-bit images are made 32-bit first;
// null for other depths, factors and bad headers.
void* vecedit_reduce_bitmap(const void* bmp, long bmp_size, int factor, long* size);

}  // namespace qe::vecedit
