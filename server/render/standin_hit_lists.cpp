#include "server/render/standin_hit_lists.h"

namespace qe {

PressPosition& last_press_position() {
  static PressPosition p;
  return p;
}

int32_t icon_list_item_at(const obj_rec*, int32_t, int32_t) { return -1; }

}  // namespace qe
