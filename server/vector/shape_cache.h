// The flattened-shape cache: recent flattened curves and stroke outlines kept by their
// input points relative to the first one, so that a shape moved as a whole is found again.
// The active cache is the second half of the renderer's current cache pair.
#pragma once
#include <cstdint>

#include "server/vector/path_point.h"

namespace qe {

struct shape_entry {
  int32_t box[4];
  int32_t input_count;
  path_point* input;  // relative to the first input point
  int32_t key3, key2, part1_count, part2_count, key4, output_count;
  path_point* output;  // relative to the first input point
  int32_t use_count;
};

inline constexpr int32_t kShapeCacheEntries = 16;

// The entry of the same count, keys and relative points (flag bytes equal); a hit raises
// its use count. The caller adds its first point to the output.
shape_entry* find_shape(const path_point* input, int32_t count, int32_t key2, int32_t key3, int32_t key4);
// Keeps a copy of the shape (nothing below 4 output points); a full cache replaces its
// least-used entry and ages the others.
void store_shape(const int32_t* box, const path_point* input, int32_t count, const path_point* output,
                 int32_t part1_count, int32_t part2_count, int32_t key2, int32_t key3, int32_t key4);

}  // namespace qe
