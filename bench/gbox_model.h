// A graphic box of 400 x 300 in a new tree of resource "bench", viewing the
// picture 0..1000 x 0..100 at zoom 4/10 by 3/1: the box the drawing benches
// draw their elements in.
#pragma once

#include <algorithm>
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/tree_ops.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"

namespace qe::bench {

// The box's object; null when it cannot be made. Its record holds `count`
// elements at `elements`, which the caller takes back before it ends.
inline obj_rec* make_drawing_box(vector_element* elements, int32_t count) {
  rs_creat("bench", 1, 0);
  const int32_t tree = obj_insert(-1, QE_FIRSTOBJECT, 0, -1, nullptr, -1, -1);
  obj_insert(tree, QE_G_BOX, 0, 0, nullptr, -1, -1);
  obj_rec* o = find_obj(tree, 0);
  gbox_rec* g = o ? gbox_of_object(o) : nullptr;
  if (!g) return nullptr;
  o->width = 400, o->height = 300, o->color = 3;
  const int32_t view[9] = {kViewAnisotrop, 0, 0, 1000, 100, 0, 0, 1000, 100};
  std::copy_n(view, 9, g->stored);
  g->zoom_pairs[0] = 4, g->zoom_pairs[1] = 10, g->zoom_pairs[2] = 3, g->zoom_pairs[3] = 1;
  g->elements = elements;
  g->element_count = count;
  return o;
}

}  // namespace qe::bench
