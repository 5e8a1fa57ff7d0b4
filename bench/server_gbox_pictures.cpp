// A 400 x 300 graphic box of 1,000 figures and 50 PNG pictures (32 x 32) in
// picture boxes, with the figure renderer's recording stand-in behind it.
// In one run, drawings a second of:
//   - the whole box with its pictures kept decoded in their elements, beside
//     the same drawing with QE_GBOX_FLAGS_DRAW_NEW, which decodes them all again;
//   - the box handed to a client as a 24-bit BMP in shared memory, beside the
//     drawing into the raster cache and beside making the module alone.
//
//   bench_server_gbox_pictures [drawings]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/gbox_model.h"
#include "bench/rate.h"
#include "bench/server_model.h"
#include "library/compression/gzip.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/vector/gbox/draw_call.h"
#include "server/vector/gbox/element_images.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/element_stream.h"
#include "server/vector/gbox/gbox_pictures.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
// The client library's API after the server's headers.
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/images/bitmap.h"

namespace {

// A 32 x 32 24-bit PNG of a gradient.
std::vector<uint8_t> png_picture() {
  const int32_t w = 32, h = 32, row = w * 3;
  std::vector<uint8_t> bmp(size_t(54 + row * h), 0);
  auto put = [&bmp](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) bmp[at + size_t(k)] = uint8_t(v >> (8 * k));
  };
  put(0, 'B' | 'M' << 8, 2), put(2, uint32_t(bmp.size()), 4), put(10, 54, 4), put(14, 40, 4);
  put(18, w, 4), put(22, h, 4), put(26, 1, 2), put(28, 24, 2), put(34, uint32_t(row * h), 4);
  for (size_t i = 54; i < bmp.size(); ++i) bmp[i] = uint8_t(i * 3);
  long n = 0;
  void* p = qe_convert_bmp_to_png(bmp.data(), long(bmp.size()), &n, 0);
  std::vector<uint8_t> out(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
  qe_free(p);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int drawings = argc > 1 ? std::atoi(argv[1]) : 200;
  const std::vector<uint8_t> png = png_picture();
  if (png.empty()) return 1;
  auto* e = static_cast<vector_element*>(qe_alloc(long(3000 * sizeof(vector_element))));
  int32_t n = 0;
  e[n++] = {uint8_t(qe::kVLineAttr), 0, 0, 0, -1, 2};
  for (int f = 0; f < 1000; ++f) {
    const int32_t x = f % 100 * 10, y = f / 100 * 10;
    e[n++] = {uint8_t(qe::kVPos), 0, 0, 0, x, y};
    e[n++] = {uint8_t(f % 2 ? qe::kVFrect : qe::kVFellipse), 5, 0, 0, x + 8, y + 6};
  }
  for (int p = 0; p < 50; ++p) {
    const int32_t x = p % 10 * 100, y = p / 10 * 20;
    e[n++] = {uint8_t(qe::kVPos), 0, 0, 0, x, y};
    e[n++] = {uint8_t(qe::kVBitmapBox), 0, 0, 0, x + 31, y + 15};
    e[n++] = {uint8_t(qe::kVBitmapMem), 0, 0, 0, qe::payload_copy(png.data(), png.size()), int32_t(png.size())};
  }

  qe::bench::ServerInMemory server;
  qe::obj_rec* o = qe::bench::make_drawing_box(e, n);
  qe::gbox_rec* g = o ? qe::gbox_of_object(o) : nullptr;
  if (!g) return 1;
  const auto draw = [&] { (void)qe::draw_g_obj(o, qe::kDrawCacheOnly, 0, qe::kAllElements, nullptr, 0, nullptr, 0); };
  // The first drawings decode the pictures into their elements and warm the caches.
  for (int i = 0; i < std::max(drawings / 10, 5); ++i) draw();
  const int64_t decodes = qe::gbox_image_decodes();
  const double kept = qe::bench::per_second(drawings, [&](int) { draw(); });
  const bool none_again = qe::gbox_image_decodes() == decodes;
  const double fresh = qe::bench::per_second(drawings, [&](int) {
    qe::gbox_set_draw_new(g);
    draw();
  });
  const int64_t fresh_decodes = qe::gbox_image_decodes() - decodes;

  const std::string name = "BMPbench" + std::to_string(long(getpid()));
  int32_t size = 0;
  const double shared =
      qe::bench::per_second(drawings, [&](int) { size = qe::gbox_to_shared_bitmap(o, 24, name.c_str()); });
  const double cached = qe::bench::per_second(drawings, [&](int) { draw(); });
  // The module alone, made anew as each request makes it.
  const double module = qe::bench::per_second(drawings, [&](int) {
    if (void* view = qe_create_shared_memory(name.c_str(), size, 0)) std::memset(view, 0, size_t(size));
    (void)qe_shared_memory_close(name.c_str());
  });
  (void)qe_free_shared_memory(name.c_str());

  std::printf("%d elements, 50 PNG pictures of 32 x 32 in a 400 x 300 box\n", n);
  std::printf("whole box, pictures kept decoded: %.0f drawings/s (decoded again: %s)\n", kept,
              none_again ? "none" : "some");
  std::printf("whole box, drawn new (every picture decoded): %.0f drawings/s (%lld decodes)\n", fresh,
              static_cast<long long>(fresh_decodes));
  std::printf("box as a 24-bit BMP in shared memory (%d bytes): %.0f/s; into the raster cache: %.0f/s\n", size,
              shared, cached);
  std::printf("a shared module of that size made and filled alone: %.0f/s\n", module);
  qe::free_gbox_elements(e, n);
  g->elements = nullptr, g->element_count = 0;
  qe::gbox_free_cache(g);
  return 0;
}
