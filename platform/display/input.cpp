// The Injector: input for the display in memory, on the road X's input takes.
#include "platform/input.h"

#include "platform/display/window_model.h"

namespace qe::platform {

bool Injector::move(Point screen) {
  if (!display_.in_memory()) return false;
  WindowModel& m = *display_.model_;
  m.on_pointer_move(kNoWindow, m.clamp_pointer(screen));
  return true;
}

bool Injector::button(MouseButton b, bool down) {
  if (!display_.in_memory() || b == MouseButton::None) return false;
  WindowModel& m = *display_.model_;
  m.on_pointer_button(kNoWindow, m.pointer(), b, down);
  return true;
}

bool Injector::wheel(int32_t delta) {
  if (!display_.in_memory()) return false;
  WindowModel& m = *display_.model_;
  m.on_pointer_wheel(kNoWindow, m.pointer(), delta);
  return true;
}

bool Injector::key(uint32_t virtual_key, uint32_t scan, bool down) {
  if (!display_.in_memory()) return false;
  display_.model_->on_key(virtual_key, scan, down);
  return true;
}

bool Injector::text(std::u16string_view characters) {
  if (!display_.in_memory() || characters.empty()) return false;
  display_.model_->on_text(characters);
  return true;
}

}  // namespace qe::platform
