#include "server/win32/standin_menu_bar.h"

namespace qe {

// No menu bar lays out its titles yet, so no point lies on one.
obj_rec* menu_bar_object_at(const window_rec*, int32_t, int32_t) { return nullptr; }

}  // namespace qe
