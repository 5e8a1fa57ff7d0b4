#include "server/vector/shape_cache.h"

#include <algorithm>
#include <cstring>

#include "server/core/memory.h"
#include "server/vector/figure_render.h"

namespace qe {
namespace {

shape_entry*& entries() { return reinterpret_cast<shape_entry*&>(current_cache_pair.shape_cache); }
int32_t& entry_count() { return current_cache_pair.shape_count; }

// A copy of the points moved by minus (x0, y0); null (reported) without memory.
path_point* relative_copy(const path_point* points, int32_t count, int32_t x0, int32_t y0) {
  auto* out = static_cast<path_point*>(mem_alloc_raw(long(count) * long(sizeof(path_point))));
  if (!out) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    out[i] = points[i];
    out[i].x = int32_t(uint32_t(points[i].x) - uint32_t(x0));
    out[i].y = int32_t(uint32_t(points[i].y) - uint32_t(y0));
  }
  return out;
}

bool same_shape(const shape_entry& e, const path_point* input, int32_t count) {
  if (!e.input || e.input[0].flags != input[0].flags) return false;
  for (int32_t i = 1; i < count; ++i) {
    const path_point& q = e.input[i];
    if (q.flags != input[i].flags) return false;
    if (q.x != int32_t(uint32_t(input[i].x) - uint32_t(input[0].x))) return false;
    if (q.y != int32_t(uint32_t(input[i].y) - uint32_t(input[0].y))) return false;
  }
  return true;
}

}  // namespace

shape_entry* find_shape(const path_point* input, int32_t count, int32_t key2, int32_t key3, int32_t key4) {
  if (!input || count < 1 || !entries()) return nullptr;
  for (int32_t i = 0; i < entry_count(); ++i) {
    shape_entry& e = entries()[i];
    if (e.input_count != count || e.key2 != key2 || e.key3 != key3 || e.key4 != key4) continue;
    if (!same_shape(e, input, count)) continue;
    ++e.use_count;
    return &e;
  }
  return nullptr;
}

void store_shape(const int32_t* box, const path_point* input, int32_t count, const path_point* output,
                 int32_t part1_count, int32_t part2_count, int32_t key2, int32_t key3, int32_t key4) {
  const int64_t out_count = int64_t(part1_count) + part2_count;
  if (!input || !output || count < 1 || out_count < 4 || out_count > INT32_MAX) return;
  shape_entry* e = nullptr;
  if (entry_count() >= kShapeCacheEntries) {
    shape_entry* all = entries();
    int32_t chosen = 0;
    for (int32_t i = 1; i < entry_count(); ++i) {
      const int32_t u = all[i].use_count;
      if (u < all[chosen].use_count && u < 1) {
        chosen = i;
        break;
      }
      if (u < all[chosen].use_count) chosen = i;
    }
    for (int32_t i = 0; i < entry_count(); ++i)
      if (i != chosen) --all[i].use_count;
    e = &all[chosen];
    // A block the heap refuses stays where it is; the entry forgets it all the same.
    mem_free(e->input);
    mem_free(e->output);
    e->input = e->output = nullptr;
    e->use_count = 0;
  } else {
    // The array gets its full room at once, so that its address stays while a box keeps it.
    if (!entries()) {
      entries() = static_cast<shape_entry*>(mem_alloc(kShapeCacheEntries * long(sizeof(shape_entry))));
      entry_count() = 0;
    }
    if (!entries()) return;
    shape_entry* grown = entries();
    e = &grown[entry_count()++];
    std::memset(e, 0, sizeof *e);
  }
  e->output = relative_copy(output, int32_t(out_count), input[0].x, input[0].y);
  e->input = e->output ? relative_copy(input, count, input[0].x, input[0].y) : nullptr;
  if (!e->input) {
    // Without its copies the entry matches nothing.
    mem_free(e->output);
    e->output = nullptr;
    e->input_count = 0;
    return;
  }
  e->input_count = count;
  e->key2 = key2, e->key3 = key3, e->key4 = key4;
  e->part1_count = part1_count, e->part2_count = part2_count;
  e->output_count = int32_t(out_count);
  if (box) std::copy_n(box, 4, e->box);
  else std::fill_n(e->box, 4, 0);
  e->use_count = std::max(1, e->use_count + 1);
}

}  // namespace qe
