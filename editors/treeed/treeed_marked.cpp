#include "editors/treeed/treeed_marked.h"

#include "editors/treeed/treeed_geometry.h"
#include "editors/treeed/treeed_state.h"
#include "library/objects/objects.h"

namespace qe::treeed {

namespace {
constexpr int kWindowType = 13, kHLine = 23, kVLine = 25, kRegister = 35;
constexpr uint8_t kMarked = 0x10;
}  // namespace

int32_t snap_to_grid(int32_t v) { return snap(v, editor().grid); }

int snap_object(Object& o) {
  const int32_t g = editor().grid;
  if (g < 2) return 0;
  o.x = snap(o.x, g), o.y = snap(o.y, g);
  if (o.typ != kVLine) o.width = snap(o.width, g);
  if (o.typ != kHLine) o.height = snap(o.height, g);
  return 1;
}

void unmark_objects(int tree) {
  for (Object o : objects_of(tree))
    if ((o.stat & kMarked) && o.typ != kWindowType) {
      o.stat = static_cast<uint8_t>(o.stat & ~kMarked);
      qe_set_obj_desc(tree, o.name, &o);
    }
}

void delete_marked_objects(int tree) {
  // A register's pages go with it: the list read before would name objects that are gone.
  for (bool again = true; again;) {
    again = false;
    for (const Object& o : objects_of(tree)) {
      if (!(o.stat & kMarked) || o.typ == kWindowType) continue;
      qe_obj_delete(tree, o.name);
      if (o.typ == kRegister) {
        again = true;
        break;
      }
    }
  }
}

}  // namespace qe::treeed
