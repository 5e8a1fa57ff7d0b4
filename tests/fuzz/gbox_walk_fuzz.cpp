// Fuzz harness of the graphic-box element walk (libFuzzer), built by
// -DQE_FUZZ=ON with clang: the input is a client's element array, walked in
// every pass over a small raster, with its name table and animations; the
// first byte picks the first drawn element and whether the array is foreign.
#include <cstdint>
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/element_walk.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/surface.h"

namespace {

constexpr int32_t kWidth = 32, kHeight = 24;

int32_t known_text() {
  static int32_t handle = 0;
  if (!handle) {
    void* block = qe_alloc(8);
    std::memcpy(block, "lbl", 4);
    handle = qe_vector_handle_add(block);
  }
  return handle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t head = data[0];
  std::vector<vector_element> e((size - 1) / sizeof(vector_element));
  if (!e.empty()) std::memcpy(e.data(), data + 1, e.size() * sizeof(vector_element));
  // Texts and names mostly refer to a known block, the rest to unknown handles.
  for (vector_element& x : e) {
    const int k = x.code & 0x3f;
    if ((k == qe::kVName || k == qe::kVText) && !(x.value1 & 0x100)) x.value1 = known_text();
  }
  const int32_t n = static_cast<int32_t>(e.size());
  std::vector<uint8_t> pixels(size_t(kWidth * 4 + 4) * (kHeight + 1));
  qe::display_rec d{};
  d.bits_per_pixel = 32, d.width = kWidth, d.height = kHeight, d.bytes_per_line = kWidth * 4, d.row_mode = 1;
  qe::surface_set_depth(pixels.data(), qe::kRowsTopDown, &d);
  qe::gbox_rec box{};
  box.elements = e.data();
  box.element_count = n;
  qe::gbox_index_elements(nullptr, &box);
  qe::gbox_scan_animations(&box, 0, -1, nullptr);
  for (int pass = 0; pass < 3; ++pass) {
    qe::figure_style vs{};
    vs.zoom_x_num = vs.zoom_x_den = vs.zoom_y_num = vs.zoom_y_den = 1;
    qe::marked_path outline;
    qe::walk_pass p;
    p.start = 0, p.end = n, p.first_drawn = n ? (head & 0x7f) % n : 0;
    p.pass = pass;
    p.foreign = head & 0x80;
    p.surface = &d;
    p.outline = pass == 1 ? &outline : nullptr;
    qe::gbox_walk_elements(&box, e.data(), n, &vs, p);
    qe::mem_free(outline.points);
    qe::free_vector_state_lists(&vs);
  }
  qe::surface_free_bits(&d);
  qe::free_gbox_items(&box);
  return 0;
}
