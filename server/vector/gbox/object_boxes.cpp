#include "server/vector/gbox/object_boxes.h"

#include <cstring>

#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/objects/trees.h"
#include "server/vector/gbox/draw_call.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/render/draw_state.h"
#include "server/vector/gbox/set_view.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/surface.h"

namespace qe {
namespace {

// Isotropic, the picture fitted into the box both ways.
inline constexpr int32_t kFittedView = 0x60aa01;
inline constexpr uint16_t kAttrNoFrame = 0x800, kAttrSeeThrough = 0x1000;

}  // namespace

bool object_box_load(gbox_rec* box, const void* data, long size) {
  *box = gbox_rec{};
  box->ident[0] = box->ident[1] = -1;
  if (!data || size < 1) return false;
  box->vector_object = qe_vector_object_structur_get(data, size);
  return box->vector_object != nullptr;
}

void object_box_free(gbox_rec* box) {
  if (!box) return;
  gbox_free_cache(box);
  mem_free(box->raster_cache);
  mem_free(box->zoomed_raster);
  box->raster_cache = box->zoomed_raster = nullptr;
  free_gbox_rec(box);
}

bool object_box_extent(const vector_object* vo, int32_t extent[4]) {
  if (!vo || vo->box_width < 1 || vo->box_height < 1) return false;
  extent[0] = vo->box_x, extent[1] = vo->box_y, extent[2] = vo->box_width, extent[3] = vo->box_height;
  return true;
}

bool draw_box_onto(obj_rec* object, gbox_rec* box, int32_t view_type, display_rec* d) {
  int32_t extent[4];
  if (!object || !box || !d || d->width < 1 || d->height < 1 || object->typ != QE_G_BOX) return false;
  if (!object_box_extent(static_cast<const vector_object*>(box->vector_object), extent)) return false;
  const DrawnAsBox as(object, box);
  {
    const ViewWithoutRedraw quiet;
    if (set_g_view(object, -1, view_type, extent[0], extent[1], extent[2], extent[3], extent[0], extent[1],
                   extent[2], extent[3]) != 0)
      return false;
  }
  gbox_set_draw_new(box);
  display_rec* const target = vector_target;
  vector_target = d;
  const bool drawn = draw_g_obj(object, kDrawTargetBitmap, 0, kAllElements, nullptr, 0, nullptr, 0) == 0;
  vector_target = target;
  return drawn;
}

bool draw_object_onto(vector_object* vo, const int32_t extent[4], display_rec* d) {
  if (!vo || !d || d->width < 1 || d->height < 1 || extent[2] < 1 || extent[3] < 1) return false;
  gbox_rec box{};
  box.ident[0] = box.ident[1] = -1;
  box.vector_object = vo;  // borrowed
  // The picture's extent as the caller gives it.
  const int32_t own[4] = {vo->box_x, vo->box_y, vo->box_width, vo->box_height};
  vo->box_x = extent[0], vo->box_y = extent[1], vo->box_width = extent[2], vo->box_height = extent[3];
  // A tree of its own: the box's work area is found from the tree's head.
  obj_rec tree[3]{};
  tree[0].typ = QE_FIRSTOBJECT, tree[2].typ = QE_END_OF_TREE;
  obj_rec& o = tree[1];
  o.typ = QE_G_BOX;
  o.structur = -1;
  o.width = d->width, o.height = d->height;
  o.design = 255;
  o.color = uint8_t(-2);  // see-through: the surface keeps its alpha
  o.attr = kAttrNoFrame | kAttrSeeThrough;
  const bool drawn = draw_box_onto(&o, &box, kFittedView, d);
  vo->box_x = own[0], vo->box_y = own[1], vo->box_width = own[2], vo->box_height = own[3];
  box.vector_object = nullptr;
  object_box_free(&box);
  return drawn;
}

}  // namespace qe
