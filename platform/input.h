// Input put into the display in memory from the same process: the web
// display's session instances and tests drive it this way. It takes the same
// road as input from X: hit testing, capture, confinement, click-to-focus.
#pragma once
#include <string_view>

#include "platform/display.h"

namespace qe::platform {

class Injector {
 public:
  explicit Injector(Display& display) : display_(display) {}

  // Each answers false, and does nothing, on a display that is not in memory.
  // Positions outside the screen (and outside a confinement) are clamped.
  bool move(Point screen);
  bool button(MouseButton b, bool down);
  bool wheel(int32_t delta);
  // A key by virtual key and scan code; its characters come with text().
  bool key(uint32_t virtual_key, uint32_t scan, bool down);
  bool text(std::u16string_view characters);
  // Touch contacts: down gives Enter and Down, move Update, up Up and Leave.
  // At most kMaxTouches at once; further contacts are ignored (false).
  bool touch_down(uint32_t id, Point screen);
  bool touch_move(uint32_t id, Point screen);
  bool touch_up(uint32_t id, Point screen);
  // The input method's side: the text being composed, and what it commits.
  bool preedit(std::u16string_view text, int32_t caret);
  bool commit(std::u16string_view text);
  // A press on the notification icon in `slot`, at the pointer's position;
  // false when the slot shows no icon.
  bool tray_click(uint32_t slot, MouseButton b);

 private:
  Display& display_;
};

}  // namespace qe::platform
