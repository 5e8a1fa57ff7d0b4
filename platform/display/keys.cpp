// Keys and text in the window model: to the focus window, with repeats told
// apart from presses, the modifiers and the Alt context worked out from the
// keys held. Both backends report here.
#include <algorithm>

#include "platform/display/window_model.h"
#include "platform/display/window_record.h"

namespace qe::platform {
namespace {

// Keys without a virtual key are kept by scan code, above every virtual key.
uint32_t held_id(uint32_t virtual_key, uint32_t scan) { return virtual_key ? virtual_key : 0x10000 + scan; }

}  // namespace

bool WindowModel::key_down(uint32_t k) const {
  auto held = [&](uint32_t v) { return std::find(keys_down_.begin(), keys_down_.end(), v) != keys_down_.end(); };
  if (k == vk::kMenu) return held(vk::kLMenu) || held(vk::kRMenu) || held(vk::kMenu);
  return held(k);
}

void WindowModel::on_key(uint32_t virtual_key, uint32_t scan, bool down) {
  const uint32_t id = held_id(virtual_key, scan);
  const auto it = std::find(keys_down_.begin(), keys_down_.end(), id);
  const bool repeat = down && it != keys_down_.end();
  if (down && !repeat) keys_down_.push_back(id);
  if (!down && it != keys_down_.end()) keys_down_.erase(it);
  const Window* win = find(focus_);
  if (!win || !win->enabled) return;
  Event e;
  e.type = EventType::Key;
  e.window = focus_;
  e.key = virtual_key;
  e.scan = scan;
  e.down = down;
  e.repeat = repeat;
  e.modifiers = (key_down(vk::kShift) ? kModShift : 0) | (key_down(vk::kControl) ? kModControl : 0) |
                (key_down(vk::kMenu) ? kModAlt : 0);
  e.alt_context = key_down(vk::kLMenu) || key_down(vk::kMenu);
  queue(e);
}

void WindowModel::on_text(std::u16string_view text) {
  const Window* win = find(focus_);
  if (!win || !win->enabled || text.empty()) return;
  Event e;
  e.type = EventType::Text;
  e.window = focus_;
  e.text = std::u16string(text);
  e.alt = key_down(vk::kLMenu) || key_down(vk::kMenu);
  queue(e);
}

}  // namespace qe::platform
