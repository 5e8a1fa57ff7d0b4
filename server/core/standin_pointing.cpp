// Stand-ins until pointing at forms and the icon layout exist.
#include "server/core/standin_pointing.h"

namespace qe {

uint32_t& pointer_button_word() {
  static uint32_t word = 0;
  return word;
}

bool is_taskbar_obj(const obj_rec*) { return false; }
int32_t icon_bottom_margin() { return 0; }

}  // namespace qe
