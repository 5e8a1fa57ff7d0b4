// Stand-in until menus in forms come: a reset is only noted, and only while a
// test records.
#include "server/win32/standin_menu_state.h"

#include "server/core/standin_recording.h"
#include "server/objects/object.h"

namespace qe {

std::vector<int32_t>& menu_state_resets() {
  static std::vector<int32_t> numbers;
  return numbers;
}

void reset_menu_state(obj_rec* menu) {
  if (menu && standin_recording()) menu_state_resets().push_back(menu->name);
}

}  // namespace qe
