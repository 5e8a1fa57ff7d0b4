#include "editors/treeed/standin_treeed.h"

#include "editors/treeed/treeed_geometry.h"
#include "editors/treeed/treeed_state.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"

namespace qe::treeed {

void unmark_objects(int tree) {
  for (const Object& o : objects_of(tree))
    if ((o.stat & 0x10) && o.typ != 13) qe_set_state(tree, o.name, 0x10, 0);
}
void delete_marked_objects(int tree) {
  for (const Object& o : objects_of(tree))
    if ((o.stat & 0x10) && o.typ != 13) qe_obj_delete(tree, o.name);
}
int place_clipboard(int, int, int*, int, int) { return 0; }
int insert_vector_object(int, int, int) { return 0; }
int snap_object(Object& o) {
  int32_t g = editor().grid;
  if (g < 2) return 0;
  o.x = snap(o.x, g), o.y = snap(o.y, g);
  if (o.typ != 25) o.width = snap(o.width, g);
  if (o.typ != 23) o.height = snap(o.height, g);
  return 1;
}
int edit_object_picture(int, int) { return 0; }
int gbox_properties_dialog(int, int) { return 0; }
int treeed_bitmap_dialog(int, int) { return 0; }
int treeed_icon_dialog(int, int) { return 0; }
int treeed_list_dialog(int, int) { return 0; }
int treeed_menu_dialog(int, int) { return 0; }
int treeed_spin_dialog(int, int) { return 0; }
int treeed_etext_dialog(int, int) { return 0; }
int treeed_slider_dialog(int, int) { return 0; }
int dialog_text_editor(int, int) { return -6; }

}  // namespace qe::treeed
