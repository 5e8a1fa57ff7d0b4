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

}  // namespace qe::vecedit
