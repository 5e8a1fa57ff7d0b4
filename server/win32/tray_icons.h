// Notification-area icons on the platform's tray: adding, changing and
// removing the icon of a slot, the 16 x 16 picture of an icon image, and
// presses on an icon turned into events for the task that installed it.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/display.h"

namespace qe {

// A tip that keeps the one the icon had.
inline const char16_t* const kKeepTip = reinterpret_cast<const char16_t*>(intptr_t(-1));
// Ids -950 .. -999 name the slots, so there are at most 50.
inline constexpr int32_t kTraySlots = 50;

// With an icon image (766 bytes, memory layout) or a tip the slot's icon is
// added or changed; with neither it is removed. 1, or -1 with the failure
// reported. The slot table is the caller's.
int32_t tray_icon(int32_t slot, const void* icon, const char16_t* tip);
// Adds an icon in the first free slot (the table grows): -(950 + slot), or
// -1 (table full, or the notification area refused it).
int32_t add_tray_icon(const void* icon, const char16_t* tip);
// The icon image at 16 x 16 (every second pixel of every second row) on the
// menu colour; its first row is the image's bottom row. Null without an image.
std::unique_ptr<platform::Surface> icon_menu_bitmap(const uint8_t* icon);
// A press on a notification icon: event -950 - slot with the button's key
// for the slot's task.
void tray_click(const platform::Event& e);
// Removes the notification icons of a task that ends.
void remove_task_tray_icons(int32_t task);

}  // namespace qe
