// Stand-in of what the text lists' event procedure keeps until it is built:
// whether it tracks a pointer drag made with the mouse. Nothing sets it yet;
// tests do.
#pragma once

namespace qe {

struct ListPressTracking {
  bool mouse_drag = false;
};
ListPressTracking& list_press_tracking();

}  // namespace qe
