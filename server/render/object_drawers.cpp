#include "server/render/object_drawers.h"

#include "server/objects/object.h"
#include "server/render/group_boxes.h"
#include "server/render/switch_draw.h"

namespace qe {

object_drawer builtin_object_drawer(int32_t type) {
  switch (type) {
    case QE_SWITCH: return draw_switch_obj;
    case QE_SWITCH_BOX: return draw_switch_box_obj;
    case QE_GROUP_BOX: return draw_group_box_obj;
    default: return {};
  }
}

}  // namespace qe
