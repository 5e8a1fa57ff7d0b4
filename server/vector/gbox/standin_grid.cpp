#include "server/vector/gbox/standin_grid.h"

#include <algorithm>

#include "server/render/object_redraw.h"
#include "server/vector/gbox/gbox_grid.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/refresh_rects.h"

namespace qe {

int32_t set_obj_grid(obj_rec* object, const int32_t* values) {
  gbox_rec* box = object ? gbox_of_object(object) : nullptr;
  if (!box || !values) return -1;
  std::copy_n(values, 7, box->stored + kGboxGrid);
  gbox_set_draw_new(box);
  (void)redraw_visible_obj(object);
  return 0;
}

}  // namespace qe
