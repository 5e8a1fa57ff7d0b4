#include "server/vector/stroke/stroke_path.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "server/core/memory.h"
#include "server/vector/edge_cells.h"

namespace qe {

namespace {

void partner_of(const edge_cell& c, int32_t* x, int32_t* y) {
  *x = c.x, *y = c.y;
  if (c.kind == kPartnerBelow) *y += 1;
  else if (c.kind == kPartnerAbove) *y -= 1;
  else if (c.kind == kPartnerRight) *x += 1;
  else if (c.kind == kPartnerLeft) *x -= 1;
}

}  // namespace

coverage_pixel* stroke_path(const path_point* points, int32_t count, int32_t* pixel_count) {
  *pixel_count = 0;
  if (!points || count < 2) return nullptr;
  // Room as trace_segment asks: the longer axis of each segment in pixels plus three.
  int64_t room = 0;
  for (int32_t i = 1; i < count; ++i)
    room += std::max(std::llabs(int64_t(points[i].x) - points[i - 1].x),
                     std::llabs(int64_t(points[i].y) - points[i - 1].y)) / 256 + 3;
  const int64_t bytes = room * int64_t(sizeof(edge_cell));
  if (bytes >= 0x7ffffff0L) {
    mem_alloc_raw(0x7ffffff0L);  // reported like any failed allocation
    return nullptr;
  }
  auto* cells = static_cast<edge_cell*>(mem_alloc_raw(long(bytes)));
  if (!cells) return nullptr;
  int32_t n = 0;
  for (int32_t i = 1; i < count; ++i) n += trace_segment(&points[i - 1], &points[i], cells, n);
  auto* out = static_cast<coverage_pixel*>(mem_alloc_raw(long(2 * std::max(n, 1)) * long(sizeof(coverage_pixel))));
  if (!out) {
    mem_free(cells);
    return nullptr;
  }
  // Cells of one column from two edges share it by their lengths inside it, so every
  // pixel takes coverage times length and a column sums to one pixel's worth.
  std::unordered_map<uint64_t, int32_t> index;
  std::vector<int64_t> sums;
  int32_t k = 0;
  auto put = [&](int32_t x, int32_t y, int64_t share) {
    const uint64_t key = (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
    auto [it, fresh] = index.try_emplace(key, k);
    if (fresh) out[k] = coverage_pixel{x, y, 0}, sums.push_back(0), ++k;
    sums[size_t(it->second)] += share;
  };
  for (int32_t i = 0; i < n; ++i) {
    const edge_cell& c = cells[i];
    put(c.x, c.y, int64_t(c.coverage) * c.weight);
    if (c.kind == 0 || c.coverage == 255) continue;
    int32_t x, y;
    partner_of(c, &x, &y);
    put(x, y, int64_t(255 - c.coverage) * c.weight);
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < k; ++i) {
    const int32_t v = int32_t(std::min<int64_t>(255, (sums[size_t(i)] + 127) / 255));
    if (v > 0) out[kept] = out[i], out[kept++].alpha = v;
  }
  k = kept;
  mem_free(cells);
  *pixel_count = k;
  return out;
}

}  // namespace qe
