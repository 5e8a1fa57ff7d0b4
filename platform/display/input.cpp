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

bool Injector::touch_down(uint32_t id, Point screen) {
  if (!display_.in_memory()) return false;
  WindowModel& m = *display_.model_;
  return m.on_touch(id, 0, m.clamp_pointer(screen));
}

bool Injector::touch_move(uint32_t id, Point screen) {
  if (!display_.in_memory()) return false;
  WindowModel& m = *display_.model_;
  return m.on_touch(id, 1, m.clamp_pointer(screen));
}

bool Injector::touch_up(uint32_t id, Point screen) {
  if (!display_.in_memory()) return false;
  WindowModel& m = *display_.model_;
  return m.on_touch(id, 2, m.clamp_pointer(screen));
}

bool Injector::preedit(std::u16string_view text, int32_t caret) {
  if (!display_.in_memory()) return false;
  display_.model_->on_preedit(text, caret);
  return true;
}

bool Injector::commit(std::u16string_view text) {
  if (!display_.in_memory()) return false;
  display_.model_->on_commit(text);
  return true;
}

}  // namespace qe::platform
