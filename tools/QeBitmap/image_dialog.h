// The image dialog's work on QeBitmap's image: colour analysis, depth and bit
// changes, grey, canvas size, palette changes and the compressed size.
#ifndef QE_TOOLS_QEBITMAP_IMAGE_DIALOG_H
#define QE_TOOLS_QEBITMAP_IMAGE_DIALOG_H

#include <optional>

#include "tools/QeBitmap/bitmap_image.h"

namespace qe::bitmap {

struct Analysis {
  int depth = 0;
  int colours = 0;  // used table entries at 8 bits, 16 at 4 bits, 0 at 24
  bool grey = false;
  int red_bits = 8, green_bits = 8, blue_bits = 8;
};
Analysis analyse(const Image& image);

struct DepthChoice {
  int depth = 8;  // 24, 8 or 4
  bool grey = false;
  int red_bits = 8, green_bits = 8, blue_bits = 8;
};
// The converted image, compacted; nothing when the combination has no result.
std::optional<Image> change_depth(const Image& image, const DepthChoice& choice);

// A canvas of the new size keeping the top-left part; new pixels get the
// brightest table entry (white at 24 bits). Nothing outside 1..2048.
std::optional<Image> resize(const Image& image, int width, int height);

void lighten(Image& image);
void invert(Image& image);
// The colour picker of images up to 8 bits: 16 x 16 cells, the 216 colours of
// components 0, 51, ..., 255 (red step x 36 + green step x 6 + blue step) from
// the top left, the last 40 cells black.
Image picker_image();
// The palette page's grid: a 16 x 16 image whose cell i (from the top left)
// shows table entry i; cells past the table are black. Entry of a cell.
Image palette_image(const Image& image);
int palette_entry(const Image& image, int column, int row);

// The colour picker of 24-bit images, shown at zoom 1: a 128 x 128 square
// whose border runs through the saturated hues (192 of them, steps of 8) by
// angle, every ray blending from the grey centre (128, 128, 128) to its hue in
// 64 steps, the centre marked by a 3 x 3 grey spot.
Image colour_wheel();

// The gzip size at level 9 of the file image, never above its plain size.
long compressed_size(const Bytes& bmp);

}  // namespace qe::bitmap

#endif
