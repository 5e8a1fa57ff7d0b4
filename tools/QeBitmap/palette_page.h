// The image dialog's palette page: the table as a grid, the chosen entry on
// three sliders and as numbers.
#ifndef QE_TOOLS_QEBITMAP_PALETTE_PAGE_H
#define QE_TOOLS_QEBITMAP_PALETTE_PAGE_H

#include "tools/QeBitmap/bitmap_image.h"

namespace qe::bitmap {

struct PalettePage {
  int entry = 0;  // the chosen table entry
};

// Shows work's table, or disables the page for an image without one.
void show_palette(PalettePage& page, const Image& work);
// Handles a click on the grid or a slider move; true when work's table changed.
bool palette_event(PalettePage& page, int code, Image& work);

}  // namespace qe::bitmap

#endif
