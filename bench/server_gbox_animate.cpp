// The animation list: runs of AnimateFromList moving 100 named elements of
// 10 graphic boxes (10 each, over 200 further figures per box), on a clock
// that moves 10 ms a run; beside it in the same run the whole drawing call of
// one of those boxes.
//
//   bench_server_gbox_animate [runs]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/rate.h"
#include "bench/server_model.h"
#include "library/core/heap.h"
#include "library/core/signals.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/vector/gbox/animation_list.h"
#include "server/vector/gbox/draw_call.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"

namespace {

uint64_t g_now_us = 1'000'000'000;
uint64_t bench_clock() { return g_now_us; }

int32_t halves(int32_t high, int32_t low) { return int32_t(uint32_t(high) << 16 | (uint32_t(low) & 0xffff)); }

std::vector<vector_element> box_elements() {
  std::vector<vector_element> e;
  for (int f = 0; f < 200; ++f)
    e.insert(e.end(), {{uint8_t(qe::kVPos), 0, 0, 0, f % 20 * 20, f / 20 * 20},
                       {uint8_t(qe::kVFrect), 5, 1, 7, f % 20 * 20 + 15, f / 20 * 20 + 15}});
  for (int n = 0; n < 10; ++n) {
    const std::string name = "knob" + std::to_string(n);
    void* block = qe_alloc(long(name.size() + 1));
    std::memcpy(block, name.c_str(), name.size() + 1);
    e.insert(e.end(), {{uint8_t(qe::kVAnimationReference), 0, 0, uint8_t(n), halves(0, 300), halves(3000, 0)},
                       {uint8_t(qe::kVName), 0, 0, 0, qe_vector_handle_add(block), 0},
                       {uint8_t(qe::kVAnimateMode), 2, 0, 0, halves(0, 300), 0},
                       {uint8_t(qe::kVPos), 0, 0, 0, n * 40, 10},
                       {uint8_t(qe::kVFellipse), 6, 0, 0, n * 40 + 30, 40}});
  }
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 2000;
  _qe_set_tick_source(bench_clock);
  qe::bench::ServerInMemory server;
  qe::rs_creat("bench", 1, 0);
  std::vector<vector_element> e = box_elements();
  const int32_t tree = qe::obj_insert(-1, qe::QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  for (int32_t b = 0; b < 10; ++b) qe::obj_insert(tree, qe::QE_G_BOX, 0, b, nullptr, -1, -1);
  // Records move while a tree grows: taken once it is whole.
  std::vector<qe::obj_rec*> boxes;
  for (int32_t b = 0; b < 10; ++b) {
    qe::obj_rec* o = qe::find_obj(tree, b);
    qe::gbox_rec* g = o ? qe::gbox_of_object(o) : nullptr;
    if (!g) return 1;
    o->width = 400, o->height = 200, o->color = 3;
    const int32_t view[9] = {qe::kViewAnisotrop, 0, 0, 400, 200, 0, 0, 400, 200};
    std::copy_n(view, 9, g->stored);
    g->elements = e.data(), g->element_count = int32_t(e.size());
    qe::gbox_index_elements(o, g);
    (void)qe::draw_g_obj(o, qe::kDrawCacheOnly, 0, qe::kAllElements, nullptr, 0, nullptr, 0);
    boxes.push_back(o);
  }
  // Each element swings between 0 and 300 for 3 s: every run finds all 100 due.
  int32_t target = 300;
  long moved = 0;
  const double animate = qe::bench::per_second(runs, [&](int) {
    int32_t n = 0;
    if (!qe::animation_list(&n)) {
      for (qe::obj_rec* o : boxes)
        for (int32_t i = 0; i < 10; ++i) qe::queue_animation(39, o, &qe::gbox_of_object(o)->entries[i], target);
      target = 300 - target;
    }
    g_now_us += 10'000;
    qe::AnimateFromList();
    moved += n;
  });
  const double drawn = qe::bench::per_second(runs / 10 + 1, [&](int) {
    (void)qe::draw_g_obj(boxes[0], qe::kDrawCacheOnly, 0, qe::kAllElements, nullptr, 0, nullptr, 0);
  });
  for (qe::obj_rec* o : boxes) {
    qe::gbox_rec* g = qe::gbox_of_object(o);
    qe::gbox_free_cache(g);
    qe::free_gbox_items(g);
    g->elements = nullptr, g->element_count = 0;
  }
  _qe_set_tick_source(nullptr);
  std::printf("10 boxes of %zu elements, 10 moving names each (%ld entry runs)\n", e.size(), moved);
  std::printf("  AnimateFromList, 100 elements        %12.0f runs/s\n", animate);
  std::printf("  draw_g_obj of one whole box          %12.0f calls/s\n", drawn);
  return 0;
}
