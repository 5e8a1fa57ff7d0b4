// A knob drag on a graphic box of an open window on the memory display: per
// pass the slider element takes a new position, only its name is drawn again
// and its refresh rectangles go to the screen, as a drag pass does. Beside it
// in the same run the whole drawing call of the same box.
//
//   bench_server_gbox_knob_drag [passes]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/form_model.h"
#include "bench/rate.h"
#include "bench/server_model.h"
#include "library/core/heap.h"
#include "server/objects/lookup.h"
#include "server/objects/refresh_rects.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/forms/form_draw.h"
#include "server/vector/gbox/draw_call.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"

namespace {

constexpr int32_t kBox = 1, kW = 400, kH = 200;
constexpr int32_t kElementRedraw = 0x8000000;

int32_t halves(int32_t high, int32_t low) { return int32_t(uint32_t(high) << 16 | (uint32_t(low) & 0xffff)); }

// 200 filled squares under a slider knob that moves over picture x 0..300.
std::vector<vector_element> box_elements() {
  std::vector<vector_element> e;
  for (int f = 0; f < 200; ++f)
    e.insert(e.end(), {{uint8_t(qe::kVPos), 0, 0, 0, f % 20 * 20, f / 20 * 20},
                       {uint8_t(qe::kVFrect), 5, 1, 7, f % 20 * 20 + 15, f / 20 * 20 + 15}});
  void* block = qe_alloc(5);
  std::memcpy(block, "knob", 5);
  e.insert(e.end(), {{uint8_t(qe::kVAnimationReference), 0, 0, 7, halves(0, 300), 0},
                     {uint8_t(qe::kVName), 0, 0, 0, qe_vector_handle_add(block), halves(0, 300)},
                     {uint8_t(qe::kVAnimateMode), 3, 0, 0, halves(0, 100), 0},
                     {uint8_t(qe::kVPos), 0, 0x80, 0, 0, 80},  // a figure that follows key frames
                     {uint8_t(qe::kVFellipse), 6, 0, 0, 30, 40},
                     // Key frames: the knob's x offset follows its position.
                     {uint8_t(qe::kVAnimate), 20, 0, 7, 0, 0},
                     {uint8_t(qe::kVAnimate), 20, 0, 7, 300, 300}});
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  const int passes = argc > 1 ? std::atoi(argv[1]) : 2000;
  qe::bench::ServerInMemory server;
  const char* args[] = {"Sarvint9", "-ram", "-vga=800x600x32"};
  if (qe::open_display(3, const_cast<char**>(args)) != 0) return std::fprintf(stderr, "no display\n"), 1;
  qe::init_core_tables();
  for (int i = 0; i < qe::kThemeStyles; ++i) {
    design_style& s = *qe::theme_style(i);
    s = design_style{};
    s.word[1] = 3, s.word[32] = 18;
  }
  const int32_t rsc = qe::rs_creat("bench", 1, 0);
  if (rsc < 0) return std::fprintf(stderr, "no resource\n"), 1;
  qe::server_area().entry(1)->current_resource = rsc;
  qe::window_stack().emplace_back();  // the bottom record
  const int32_t tree = qe::obj_insert(-1, qe::QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  if (qe::obj_insert(tree, qe::QE_G_BOX, 0, kBox, nullptr, -1, -1) != kBox) return std::fprintf(stderr, "no box\n"), 1;
  qe::obj_rec* head = qe::find_obj(tree, -1);
  qe::bench::place_form(head);
  qe::obj_rec* o = qe::find_obj(tree, kBox);
  qe::gbox_rec* g = o ? qe::gbox_of_object(o) : nullptr;
  if (!g) return std::fprintf(stderr, "no box record\n"), 1;
  o->x = 20, o->y = -(20 + kH), o->width = kW, o->height = kH, o->color = 3;
  const int32_t view[9] = {qe::kViewAnisotrop, 0, 0, kW, kH, 0, 0, kW, kH};
  std::copy_n(view, 9, g->stored);
  std::vector<vector_element> e = box_elements();
  g->elements = e.data(), g->element_count = int32_t(e.size());
  qe::gbox_index_elements(o, g);
  const int32_t window = qe::form_draw(tree, 1, -1, 0, -1);
  if (!window) return std::fprintf(stderr, "no window\n"), 1;
  o = qe::find_obj(tree, kBox), g = qe::gbox_of_object(o);
  const int32_t name = qe::gbox_find_name(g, "knob");
  if (name < 0) return std::fprintf(stderr, "no knob\n"), 1;
  qe::gbox_name_entry& knob = g->entries[name];

  // The knob runs to and fro over its range in steps of 7 positions.
  int32_t pos = 0, step = 7;
  long rects = 0;
  const double dragged = qe::bench::per_second(passes, [&](int) {
    if (pos + step < 0 || pos + step > 300) step = -step;
    pos += step;
    knob.s.pos = pos;
    (void)qe::gbox_scroll_pos(&knob.s, 1, knob.path_count);
    g->stored[qe::kGboxFlagsWord] |= kElementRedraw;
    (void)qe::draw_g_obj(o, qe::kDrawAnimate | qe::kDrawPartial, 0, qe::kAllElements, nullptr, 0, &name, 1);
    g->stored[qe::kGboxFlagsWord] &= ~kElementRedraw;
    rects += g->refresh_count;
    if (g->refresh_count > 0) qe::draw_refresh_rects(o, g->refresh_rects, g->refresh_count);
  });
  const double whole = qe::bench::per_second(passes / 10 + 1, [&](int) {
    (void)qe::draw_g_obj(o, qe::kDrawCacheOnly, 0, qe::kAllElements, nullptr, 0, nullptr, 0);
  });
  std::printf("graphic box of %zu elements, one slider knob dragged (%.1f refresh rectangles a pass)\n", e.size(),
              double(rects) / passes);
  std::printf("  knob drag pass through refresh rects %12.0f passes/s\n", dragged);
  std::printf("  draw_g_obj of the whole box          %12.0f calls/s (reference)\n", whole);
  qe::bench::drop_window(window);
  qe::gbox_free_cache(g);
  qe::free_gbox_items(g);
  g->elements = nullptr, g->element_count = 0;
  return 0;
}
