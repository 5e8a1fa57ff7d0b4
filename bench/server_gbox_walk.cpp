// The element walk of a graphic box of 1,000 figures (polylines of four
// points, rectangles and ellipses in turn), in figures a second, with the
// figure renderer's recording stand-in behind it; beside it in the same run
// the whole drawing call of a 400 x 300 box over the same figures (its
// passes into the raster cache, background fill included).
//
//   bench_server_gbox_walk [walks]
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bench/gbox_model.h"
#include "bench/rate.h"
#include "bench/server_model.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/vector/gbox/draw_call.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/element_walk.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"

int main(int argc, char** argv) {
  const int walks = argc > 1 ? std::atoi(argv[1]) : 2000;
  std::vector<vector_element> e;
  e.push_back({uint8_t(qe::kVLineAttr), 0, 0, 0, -1, 2});
  for (int f = 0; f < 1000; ++f) {
    const int32_t x = f % 100 * 10, y = f / 100 * 10;
    switch (f % 3) {
      case 0:
        e.push_back({uint8_t(qe::kVPosPolyline), 4, 0, 0, x, y});
        for (int32_t d : {5, 9, 3}) e.push_back({uint8_t(qe::kVLine), 0, 0, 0, x + d, y + d});
        break;
      case 1:
        e.push_back({uint8_t(qe::kVPos), 0, 0, 0, x, y});
        e.push_back({uint8_t(qe::kVFrect), 5, 1, 7, x + 8, y + 8});
        break;
      default:
        e.push_back({uint8_t(qe::kVPos), 0, 0, 0, x, y});
        e.push_back({uint8_t(qe::kVFellipse), 6, 0, 0, x + 8, y + 6});
    }
  }
  qe::gbox_rec box{};
  qe::walk_pass pass;
  pass.end = int32_t(e.size());
  long figures = 0;
  const double rate = qe::bench::per_second(walks, [&](int) {
    qe::figure_style vs{};
    vs.zoom_x_num = vs.zoom_x_den = vs.zoom_y_num = vs.zoom_y_den = 1;
    figures += qe::gbox_walk_elements(&box, e.data(), int32_t(e.size()), &vs, pass);
  });

  // The drawing call: a box of the object model over the same elements.
  qe::bench::ServerInMemory server;
  qe::obj_rec* o = qe::bench::make_drawing_box(e.data(), int32_t(e.size()));
  qe::gbox_rec* g = o ? qe::gbox_of_object(o) : nullptr;
  if (!g) return 1;
  const int calls = walks / 10 + 1;
  // The figures of one call, counted once outside the timing.
  long per_call = 0;
  qe::vector_object_observer = [&](const qe::VectorObjectCall&) { ++per_call; };
  (void)qe::draw_g_obj(o, qe::kDrawCacheOnly, 0, qe::kAllElements, nullptr, 0, nullptr, 0);
  qe::vector_object_observer = nullptr;
  const double drawn = qe::bench::per_second(calls, [&](int) {
    (void)qe::draw_g_obj(o, qe::kDrawCacheOnly, 0, qe::kAllElements, nullptr, 0, nullptr, 0);
  });
  g->elements = nullptr, g->element_count = 0;
  qe::gbox_free_cache(g);
  std::printf("%zu elements, %ld figures drawn\n", e.size(), figures);
  std::printf("  gbox_walk_elements (1,000 figures)  %12.0f figures/s\n", rate * 1000);
  std::printf("  draw_g_obj 400x300 (%ld figures)    %12.0f figures/s\n", per_call, drawn * double(per_call));
  return 0;
}
