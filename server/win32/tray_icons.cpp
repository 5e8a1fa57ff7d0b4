#include "server/win32/tray_icons.h"

#include <optional>
#include <string_view>

#include "server/core/event_queue.h"
#include "server/core/pointer_input.h"
#include "server/core/tasks.h"
#include "server/render/icon_records.h"
#include "server/render/server_palette.h"
#include "server/win32/class_icons.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/pointer_proc.h"
#include "server/win32/system_colors.h"

namespace qe {
namespace {

constexpr int32_t kSmall = 16;
constexpr int32_t kMenuFallbackIndex = 8;
constexpr int32_t kMenuWhiteIndex = 15;
constexpr platform::Rgb kMenuWhite{240, 240, 240};

int32_t source_pixel(int32_t row, int32_t column) { return 2 * row * 32 + 2 * column; }

int32_t nibble(const uint8_t* icon, int32_t i) {
  const uint8_t b = icon[kIconPixelsAt + i / 2];
  return i % 2 ? b & 15 : b >> 4;
}

platform::Rgb palette_rgb(int32_t index) {
  if (index >= 128) index = find_palette_near(255, 255, 255, 0, server_palette().palette_size);
  const uint32_t e = palette_entry(index);
  return {uint8_t(e >> 16), uint8_t(e >> 8), uint8_t(e)};
}

}  // namespace

std::unique_ptr<platform::Surface> icon_menu_bitmap(const uint8_t* icon) {
  if (!icon) return nullptr;
  const int32_t menu = get_system_color(kColorMenu);
  int32_t background = menu < 0 ? -1 : alloc_palette_entry(menu & 255, (menu >> 8) & 255, (menu >> 16) & 255);
  const bool temporary = background >= kFixedColors;
  if (background < 0) background = kMenuFallbackIndex;
  auto out = platform::Surface::create(platform::PixelFormat::Argb8888Premul, {kSmall, kSmall});
  const auto& map = icon_color_map();
  for (int32_t row = 0; out && row < kSmall; ++row)
    for (int32_t column = 0; column < kSmall; ++column) {
      const int32_t i = source_pixel(row, column);
      const int32_t index = icon_pixel_masked(icon, i) ? background : map[size_t(nibble(icon, i))];
      const platform::Rgb c = index == kMenuWhiteIndex ? kMenuWhite : palette_rgb(index);
      out->set_pixel({column, kSmall - 1 - row}, out->encode(c));
    }
  if (temporary) (void)free_palette_entry(background);
  return out;
}

int32_t tray_icon(int32_t slot, const void* icon, const char16_t* tip) {
  platform::Display* d = screen_state().display.get();
  if (!d || slot < 0) return -1;
  if (!icon && !tip) {
    (void)d->tray_remove(uint32_t(slot));
    return 1;
  }
  IconHandle handle = 0;
  if (icon) {
    const auto* image = static_cast<const uint8_t*>(icon);
    auto picture = icon_menu_bitmap(image);
    for (int32_t row = 0; picture && row < kSmall; ++row)
      for (int32_t column = 0; column < kSmall; ++column)
        if (icon_pixel_masked(image, source_pixel(row, column)))
          picture->set_pixel({column, kSmall - 1 - row}, 0);
    handle = create_icon(std::move(picture));
  }
  std::optional<std::u16string_view> text;
  if (tip != kKeepTip) text = tip ? std::u16string_view(tip) : std::u16string_view();
  const bool ok = d->tray_set(uint32_t(slot), handle ? icon_picture(handle) : nullptr, text);
  if (handle) (void)destroy_icon(handle);
  if (ok) return 1;
  gdi_failed("Shell_NotifyIcon()");
  return -1;
}

int32_t add_tray_icon(const void* icon, const char16_t* tip) {
  std::vector<intptr_t>& slots = tray_icon_slots();
  size_t slot = 0;
  while (slot < slots.size() && slots[slot]) ++slot;
  if (slot >= size_t(kTraySlots)) return -1;
  if (slot == slots.size()) slots.push_back(0);
  if (tray_icon(int32_t(slot), icon, tip) < 0) return -1;
  slots[slot] = current_task();
  return kTrayIdBase - int32_t(slot);
}

void tray_click(const platform::Event& e) {
  int32_t key;
  switch (e.button) {
    case platform::MouseButton::Left: key = kButtonCodeLeft; break;
    case platform::MouseButton::Right: key = kButtonCodeRight; break;
    case platform::MouseButton::Middle: key = kButtonCodeMiddle; break;
    default: return;
  }
  pointer_proc_state().last_key = key;
  const std::vector<intptr_t>& slots = tray_icon_slots();
  if (e.slot >= slots.size() || !slots[e.slot]) return;
  (void)post_task_event(int32_t(slots[e.slot]), -1, kTrayIdBase - int32_t(e.slot), key, -1, -1, -1, -1, -1, -1, -1);
}

void remove_task_tray_icons(int32_t task) {
  std::vector<intptr_t>& slots = tray_icon_slots();
  for (size_t i = 0; i < slots.size(); ++i)
    if (task > 0 && slots[i] == task) {
      (void)tray_icon(int32_t(i), nullptr, nullptr);
      slots[i] = 0;
    }
}

}  // namespace qe
