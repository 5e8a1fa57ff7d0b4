// The drawing passes of one drawing call of a graphic box: the animated named
// elements, the vectors and the marked vectors, over the box's raster surface.
#pragma once
#include <cstdint>

#include "library/vectors/vector.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/render/display_rec.h"

namespace qe {

// What one update of the cache draws.
struct update_job {
  int32_t mode, first, count;
  const QeRect* rects;  // the refresh rectangles of a partial call
  int32_t rect_count;
  const int32_t* names;  // name-table entries to animate
  int32_t name_count;
  bool pure_data;  // the elements are another process's
  // Drawn straight onto the shadow display, the picture's origin there.
  bool direct = false;
  int32_t origin_x = 0, origin_y = 0;
  // Drawn whole into vector_target: the picture starts at the view's corner.
  bool target = false;
};

// A transparent box shows what lies below it through its raster's alpha.
bool box_transparent(const obj_rec* o);
// The palette entry behind the picture; -1 is the object's effective colour.
int32_t box_background(const obj_rec* o);

// The renderer's base axis of an unequal zoom, whose scale also scales line
// widths: 0x80 x, 0x40 y, 0 for equal scales.
uint32_t gbox_base_axis(int32_t xn, int32_t xd, int32_t yn, int32_t yd);

// Runs the passes over surface `d` (the box's raster cache). In a strict
// pixel-zoom view the marked pass magnifies the picture into the box's zoomed
// raster first and draws over that.
void run_passes(obj_rec* object, gbox_rec* box, const vector_element* e, int32_t n, display_rec* d,
                const update_job& job);

}  // namespace qe
