#include "server/vector/gbox/gbox_pictures.h"

#include <climits>
#include <cstring>

#include "library/core/modules.h"
#include "server/objects/lookup.h"
#include "server/render/draw_state.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/vector/gbox/bmp_header.h"
#include "server/vector/gbox/draw_call.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/surface.h"

// The client library's image API after the server's headers.
#include "library/core/heap.h"
#include "library/images/bitmap.h"

namespace qe {
namespace {

inline constexpr int kFlagBitmapTarget = 257;

// Rows of 32-bit pixels packed to 24 bits in place; the new bytes per row.
int64_t pack_to_24(uint8_t* pixels, int32_t width, int32_t height, int64_t line32) {
  const int64_t line24 = qe_calculate_bytesperline(width, 24);
  for (int64_t y = 0; y < height; ++y) {
    const uint8_t* from = pixels + y * line32;
    uint8_t* to = pixels + y * line24;  // never past `from`: rows only shrink
    for (int64_t x = 0; x < width; ++x) std::memmove(to + x * 3, from + x * 4, 3);
    std::memset(to + int64_t(width) * 3, 0, size_t(line24 - int64_t(width) * 3));
  }
  return line24;
}

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

image_rec* gbox_bitmap_record(obj_rec* box) {
  const gbox_rec* g = box && box->typ == QE_G_BOX ? gbox_of_object(box) : nullptr;
  return g ? g->picture : nullptr;
}

int32_t gbox_to_shared_bitmap(obj_rec* object, int32_t depth, const char* name) {
  gbox_rec* box = object && object->typ == QE_G_BOX ? gbox_of_object(object) : nullptr;
  if (!box || !name || !*name) return -1;
  int32_t xn = 0, xd = 1, yn = 0, yd = 1;
  gbox_zoom_pairs(box, &xn, &xd, &yn, &yd);
  if (xn == 0 || yn == 0) return -1;
  int32_t w = 0, h = 0;
  gbox_raster_size(object, &w, &h);
  if (w < 1 || h < 1) return -1;
  const int32_t drawn = depth <= 8 ? 8 : 32;
  // Room for a margin of one pixel on every side, as the renderer may touch it.
  const int64_t room = qe_calculate_bytesperline(int64_t(w) + 2, drawn) * (int64_t(h) + 2) + kBmpPaletteHeaderSize;
  if (room > INT_MAX) return -1;
  auto* view = static_cast<uint8_t*>(qe_create_shared_memory(name, long(room), 0));
  if (!view || view == QE_MODULE_FAILED) return -1;
  display_rec d{};
  d.bits_per_pixel = drawn, d.width = w, d.height = h;
  d.bytes_per_line = int32_t(qe_calculate_bytesperline(w, drawn));
  d.row_mode = 1;
  const int32_t header = write_bmp_header(&d, view);
  uint8_t* pixels = view + header;
  // The BMP's rows run up from its bottom: a raster whose rows count upwards takes them as they lie.
  surface_set_depth(pixels, gbox_raster_rows_up(box) ? kRowsTopDown : kRowsBottomUp, &d);
  display_rec* const target = vector_target;
  const bool flagged = test_state_flag(kFlagBitmapTarget);
  vector_target = &d;
  if (!flagged) set_state_flag(kFlagBitmapTarget);
  (void)draw_g_obj(object, kDrawTargetBitmap, 0, kAllElements, nullptr, 0, nullptr, 0);
  if (!flagged) clear_state_flag(kFlagBitmapTarget);
  vector_target = target;
  surface_free_bits(&d);
  // A background picture mapped for the 8-bit bitmap is mapped again for the screen.
  if (drawn == 8 && box->picture && box->picture->color_map) free_bitmap_pixels(box->picture, box->picture->pixels);
  int64_t size = int64_t(header) + int64_t(d.bytes_per_line) * h;
  if (depth == 24) {
    const int64_t line = pack_to_24(pixels, w, h, d.bytes_per_line);
    const int64_t image = line * h;
    view[28] = 24, view[29] = 0;
    put32(view + 34, uint32_t(image));
    put32(view + 2, uint32_t(image + kBmpHeaderSize));
    size = image + kBmpHeaderSize;
  }
  (void)qe_shared_memory_close(name);
  return int32_t(size);
}

}  // namespace qe
