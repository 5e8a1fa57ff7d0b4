// QeBitmap's window: the image object, the file commands, the tools and
// colours, the image dialog and the end.
#ifndef QE_TOOLS_QEBITMAP_BITMAP_WINDOW_H
#define QE_TOOLS_QEBITMAP_BITMAP_WINDOW_H

#include "tools/QeBitmap/bitmap_options.h"

namespace qe::bitmap {

// Runs the tool on the loaded form until it ends; the exit code.
int run_bitmap_tool(const Options& options, int rsc);

}  // namespace qe::bitmap

#endif
