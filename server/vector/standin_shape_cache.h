// Stand-in for the flattened-shape cache of the figure renderer: finds nothing and keeps
// nothing, so every flattening and stroke is made afresh.
#pragma once
#include <cstdint>

#include "server/vector/path_point.h"

namespace qe {

struct shape_entry {
  int32_t box[4];
  int32_t input_count;
  path_point* input;
  int32_t key3, key2, part1_count, part2_count, key4, output_count;
  path_point* output;  // relative to the first input point
  int32_t use_count;
};

shape_entry* find_shape(const path_point* input, int32_t count, int32_t key2, int32_t key3, int32_t key4);
void store_shape(const int32_t* box, const path_point* input, int32_t count, const path_point* output,
                 int32_t part1_count, int32_t part2_count, int32_t key2, int32_t key3, int32_t key4);

}  // namespace qe
