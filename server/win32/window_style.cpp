#include "server/win32/window_style.h"

#include "library/core/heap.h"
#include <string>

#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/object.h"
#include "server/win32/standin_win32.h"

namespace qe {
namespace {

// Window flags (the window object's `elements`) that shape the frame.
constexpr uint16_t kFlagClose = 0x2;
constexpr uint16_t kFlagMaximise = 0x4;
constexpr uint16_t kFlagTitle = 0x10;
constexpr uint16_t kFlagMinimise = 0x2000;
constexpr uint16_t kFlagOwnBuffer = 0x1000;
constexpr uint32_t kAttrFrameless = 0x800;
constexpr size_t kMaxCaption = 220;

bool has_tree(const window_rec* w) { return w && w->tree && _qe_addr_check(reinterpret_cast<intptr_t>(w->tree)); }

}  // namespace

uint32_t compute_window_style(const obj_rec* tree) {
  if (!tree || !_qe_addr_check(reinterpret_cast<intptr_t>(tree))) return 0;
  if (tree->attr & kAttrFrameless) return kWsVisible;
  if (get_window_buffer_mode(tree)) return kWsPopup | kWsVisible;
  const uint16_t flags = uint16_t(tree->elements);
  if (!flags) return kWsPopup | kWsVisible;
  uint32_t style = kWsPopup | kWsVisible | kWsThickFrame;
  if (flags & (kFlagClose | kFlagMaximise | kFlagTitle | kFlagMinimise)) style |= kWsCaption;
  if (flags & kFlagClose) style |= kWsSysMenu;
  if (flags & kFlagMinimise) style |= kWsMinimizeBox;
  if (flags & kFlagMaximise) style |= kWsMaximizeBox;
  return style;
}

platform::Decoration decoration_for_style(uint32_t style) {
  platform::Decoration d;
  const bool caption = (style & kWsCaption) == kWsCaption;
  d.frame = caption ? platform::FrameKind::Caption
                    : (style & kWsThickFrame) ? platform::FrameKind::Border : platform::FrameKind::None;
  d.close = caption && (style & kWsSysMenu);
  d.minimize = caption && (style & kWsMinimizeBox);
  d.maximize = caption && (style & kWsMaximizeBox);
  d.sizing = (style & kWsThickFrame) != 0;
  return d;
}

int32_t set_window_caption(platform::WindowId window, const char16_t* title) {
  if (!window || !title) return 0;
  std::u16string text(title);
  if (text.size() > kMaxCaption) text.resize(kMaxCaption);
  window_rec* w = find_window_by_handle(int32_t(window));
  const bool captioned = has_tree(w) && (compute_window_style(w->tree) & kWsCaption) == kWsCaption;
  if (!captioned && !text.empty()) {
    if (w) apply_window_style(w);
    else sync_window_style(nullptr, window);
  }
  set_window_text(window, text.c_str());
  if (has_tree(w) && get_window_buffer_mode(w->tree) && !(uint16_t(w->tree->elements) & kFlagOwnBuffer))
    flush_shadow_display(0);
  return 1;
}

}  // namespace qe
