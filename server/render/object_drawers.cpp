#include "server/render/object_drawers.h"

#include "server/objects/object.h"
#include "server/render/group_boxes.h"
#include "server/render/icons/icon_lists.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/render/fields/edit_field_draw.h"
#include "server/render/fields/value_objects.h"
#include "server/render/registers/register_layout.h"
#include "server/render/sliders/sliders.h"
#include "server/render/menu_items.h"
#include "server/render/switch_draw.h"
#include "server/text/lists/list_draw.h"
#include "server/vector/gbox/draw_call.h"

namespace qe {

object_drawer builtin_object_drawer(int32_t type) {
  switch (type) {
    case QE_SWITCH: return draw_switch_obj;
    case QE_SWITCH_BOX: return draw_switch_box_obj;
    case QE_GROUP_BOX: return draw_group_box_obj;
    case QE_REGISTER: return draw_register_obj;
    case QE_MAIN_MENU: return draw_main_menu_obj;
    case QE_L_BOX:  // the list draws its own frame
      return [](obj_rec* o, obj_rec* window, const frame_style&, int32_t, int32_t) {
        (void)draw_list_obj(o, window, 0, -1, -1);
        return 1;
      };
    case QE_I_BOX:  // the list draws its own frame
      return [](obj_rec* o, obj_rec* window, const frame_style&, int32_t, int32_t) {
        (void)draw_icon_list(o, window, nullptr, kIconDrawAll, 0);
        return 1;
      };
    case QE_ETEXT:  // the field draws its own frame
      return [](obj_rec* o, obj_rec*, const frame_style&, int32_t, int32_t) { return draw_edit_field(o, 0); };
    case QE_P_BOX:
    case QE_SELECTION_BOX:
      return [](obj_rec* o, obj_rec*, const frame_style&, int32_t, int32_t) {
        (void)draw_value_object(o, -1, 0);
        return 1;
      };
    case QE_COMBO_BOX:
    case QE_SPIN_CONTROL:  // the value and its buttons, then the text being edited
      return [](obj_rec* o, obj_rec*, const frame_style&, int32_t, int32_t) {
        (void)draw_value_object(o, -1, 0);
        return draw_edit_field(o, 0);
      };
    case QE_SLIDER_BOX:
      return [](obj_rec* o, obj_rec*, const frame_style&, int32_t, int32_t) {
        (void)draw_slider(o, 0);
        return 1;  // the slider draws its own frame
      };
    case QE_BITMAP:
      return [](obj_rec* o, obj_rec*, const frame_style&, int32_t, int32_t) {
        bool boxed = false;
        (void)draw_bitmap_obj(o, &boxed);
        return boxed ? 1 : 0;
      };
    case QE_G_BOX:  // the box draws its own frame around the picture
      return [](obj_rec* o, obj_rec*, const frame_style&, int32_t, int32_t) {
        (void)draw_g_obj(o, 1, 0, kAllElements, nullptr, 0, nullptr, 0);
        return 1;
      };
    default: return {};
  }
}

}  // namespace qe
