// The data module that holds QeBitmap's image: loading a file into it and
// replacing it, with the texts the tool shows when that fails.
#ifndef QE_TOOLS_QEBITMAP_DATA_MODULE_H
#define QE_TOOLS_QEBITMAP_DATA_MODULE_H

#include <string>

#include "tools/QeBitmap/bitmap_image.h"

namespace qe::bitmap {

// Room the module has beyond the image, for edits that grow it.
constexpr long kModuleSpare = 1024;

struct DataModule {
  std::string name;  // empty: none
  Bytes bmp;         // the image the module holds
};

// Replaces the module by one named `name` holding `bmp`; false (the old one
// kept) when it cannot be made. The message to show goes to `error`.
// The new image's module holds just the image (spare 0).
[[nodiscard]] bool publish(DataModule& module, const std::string& name, const Bytes& bmp, std::string& error,
                           long spare = kModuleSpare);
void remove(DataModule& module);

// Reads, decodes and converts an image file; false with the message to show.
[[nodiscard]] bool read_image_file(const std::string& path, Image& image, std::string& error);

}  // namespace qe::bitmap

#endif
