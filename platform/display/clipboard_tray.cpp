// The clipboard and the notification area: the Display's calls go to the
// backend; presses on icons become TrayClick events in the model's queue.
#include <algorithm>

#include "platform/display.h"
#include "platform/display/window_model.h"
#include "platform/input.h"

namespace qe::platform {
namespace {

// The text's length in UTF-8; a lone surrogate travels as U+FFFD.
size_t utf8_length(std::u16string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xd800 && c < 0xdc00 && i + 1 < s.size() && s[i + 1] >= 0xdc00 && s[i + 1] < 0xe000) n += 4, ++i;
    else n += 3;
  }
  return n;
}

}  // namespace

bool Display::clipboard_set_text(std::u16string_view text) {
  if (utf8_length(text) > kMaxClipboardBytes) return false;
  return model_->backend().clipboard_set_text(text);
}

std::optional<std::u16string> Display::clipboard_text(int timeout_ms) {
  return model_->backend().clipboard_text(std::max(timeout_ms, 0));
}

bool Display::clipboard_has_text() { return model_->backend().clipboard_has_text(); }

bool Display::tray_set(uint32_t slot, const Surface* icon, std::optional<std::u16string_view> tip) {
  return model_->backend().tray_set(slot, icon, tip);
}

bool Display::tray_remove(uint32_t slot) {
  const bool shown = model_->backend().tray_tip(slot).has_value();
  model_->backend().tray_remove(slot);
  model_->drop_tray_clicks(slot);
  return shown;
}

std::optional<std::u16string> Display::tray_tip(uint32_t slot) const { return model_->backend().tray_tip(slot); }

void WindowModel::on_tray_click(uint32_t slot, MouseButton b, Point screen) {
  if (b == MouseButton::None) return;
  Event e;
  e.type = EventType::TrayClick;
  e.slot = slot;
  e.button = b;
  e.down = true;
  e.screen = screen;
  queue(e);
}

void WindowModel::drop_tray_clicks(uint32_t slot) {
  std::erase_if(events_, [slot](const Event& e) { return e.type == EventType::TrayClick && e.slot == slot; });
  update_pending();
}

bool Injector::tray_click(uint32_t slot, MouseButton b) {
  if (!display_.in_memory() || b == MouseButton::None || !display_.tray_tip(slot)) return false;
  WindowModel& m = *display_.model_;
  m.on_tray_click(slot, b, m.pointer());
  return true;
}

}  // namespace qe::platform
