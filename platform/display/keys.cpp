// Keys and text in the window model: to the focus window, with repeats told
// apart from presses, the modifiers and the Alt context worked out from the
// keys held. Both backends report here.
#include <algorithm>
#include <utility>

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
  const bool menu_open = menus_->tracking();
  menu_closing_text_ = false;
  if (menus_->intercept_key(virtual_key, down)) {
    menu_closing_text_ = down && menu_open && !menus_->tracking();
    return;
  }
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
  if (std::exchange(menu_closing_text_, false) || text.empty()) return;
  if (menus_->intercept_text(text, key_down(vk::kLMenu) || key_down(vk::kMenu))) return;
  if (!win || !win->enabled) return;
  Event e;
  e.type = EventType::Text;
  e.window = focus_;
  e.text = std::u16string(text);
  e.alt = key_down(vk::kLMenu) || key_down(vk::kMenu);
  queue(e);
}

}  // namespace qe::platform

namespace qe::platform {

// ---------------------------------------------------------------------------
// Touch: each contact stays with the window it began on; the first contact
// while none is down is the primary one.

void WindowModel::queue_touch(const Contact& c, TouchPhase phase, Point p) {
  Event e = pointer_event(EventType::Touch, c.window, p);
  e.touch_id = uint16_t(c.id);
  e.touch_phase = phase;
  e.primary = c.primary;
  queue(e);
}

bool WindowModel::on_touch(uint32_t id, int stage, Point p) {
  auto it = std::find_if(contacts_.begin(), contacts_.end(), [&](const Contact& c) { return c.id == id; });
  if (stage == 0) {
    if (it != contacts_.end() || contacts_.size() >= kMaxTouches) return false;
    const WindowHit hit = capture_ ? WindowHit{HitKind::Own, capture_} : window_at(p);
    if (hit.kind != HitKind::Own) return false;
    const Contact c{id, WindowId(hit.window), contacts_.empty()};
    contacts_.push_back(c);
    queue_touch(c, TouchPhase::Enter, p);
    queue_touch(c, TouchPhase::Down, p);
    return true;
  }
  if (it == contacts_.end()) return false;
  const Contact c = *it;
  if (stage == 1) {
    queue_touch(c, TouchPhase::Update, p);
    return true;
  }
  contacts_.erase(it);
  queue_touch(c, TouchPhase::Up, p);
  queue_touch(c, TouchPhase::Leave, p);
  return true;
}

// ---------------------------------------------------------------------------
// The input method.

void WindowModel::queue_composition(WindowId w, CompositionPhase phase, std::u16string_view text, int32_t caret) {
  Event e;
  e.type = EventType::Composition;
  e.window = w;
  e.composition = phase;
  e.text = std::u16string(text);
  e.caret = caret;
  queue(e);
}

void WindowModel::on_preedit(std::u16string_view text, int32_t caret) {
  const Window* win = find(focus_);
  if (!win || !win->enabled || !win->ime_enabled || !win->ime_open) return;
  if (composing_ != focus_) {
    if (composing_ != kNoWindow) ime_cancel(composing_);
    composing_ = focus_;
    queue_composition(focus_, CompositionPhase::Start, {}, 0);
  }
  preedit_ = std::u16string(text);
  queue_composition(focus_, CompositionPhase::Update, text,
                    std::clamp<int32_t>(caret, 0, int32_t(text.size())));
}

// The committed text comes once, as Commit: no Text follows it.
void WindowModel::on_commit(std::u16string_view text) {
  const Window* win = find(focus_);
  if (!win || !win->enabled || !win->ime_enabled || !win->ime_open || text.empty()) return;
  if (composing_ != focus_) {
    if (composing_ != kNoWindow) ime_cancel(composing_);
    queue_composition(focus_, CompositionPhase::Start, {}, 0);
  }
  queue_composition(focus_, CompositionPhase::Commit, text, int32_t(text.size()));
  queue_composition(focus_, CompositionPhase::End, {}, 0);
  composing_ = kNoWindow;
  preedit_.clear();
}

void WindowModel::on_preedit_done() {
  if (composing_ == kNoWindow) return;
  const WindowId w = composing_;
  composing_ = kNoWindow;
  preedit_.clear();
  queue_composition(w, CompositionPhase::End, {}, 0);
}

bool WindowModel::ime_enable(WindowId w, bool on) {
  Window* win = find(w);
  if (!win) return false;
  if (!on && composing_ == w) ime_cancel(w);
  win->ime_enabled = on;
  backend_->ime_enable(w, on && win->ime_open);
  return true;
}

bool WindowModel::ime_complete(WindowId w) {
  if (!find(w)) return false;
  if (composing_ != w) return true;
  const std::u16string text = preedit_;
  composing_ = kNoWindow;
  preedit_.clear();
  if (!text.empty()) queue_composition(w, CompositionPhase::Commit, text, int32_t(text.size()));
  queue_composition(w, CompositionPhase::End, {}, 0);
  backend_->ime_reset(w);
  return true;
}

bool WindowModel::ime_cancel(WindowId w) {
  if (!find(w)) return false;
  if (composing_ != w) return true;
  composing_ = kNoWindow;
  preedit_.clear();
  queue_composition(w, CompositionPhase::End, {}, 0);
  backend_->ime_reset(w);
  return true;
}

bool WindowModel::ime_set_open(WindowId w, bool open) {
  Window* win = find(w);
  if (!win) return false;
  if (!open) ime_cancel(w);
  win->ime_open = open;
  // A closed method takes no keys: what is typed is the window's text.
  backend_->ime_enable(w, open && win->ime_enabled);
  return true;
}

bool WindowModel::ime_set_spot(WindowId w, Point client) {
  if (!find(w)) return false;
  backend_->ime_set_spot(w, client);
  return true;
}

}  // namespace qe::platform
