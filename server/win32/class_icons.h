// Icons as handles, the way windows carry them: an icon is made from a
// picture, counted while it lives, and set on windows as their class icon.
// The class icons in use are listed, so that those no window shows any
// more can be destroyed.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display.h"

namespace qe {

using IconHandle = uint32_t;  // 0: none
// set_class_icon's window that only lists the icon.
inline constexpr platform::WindowId kListOnly = platform::WindowId(-1);

// Makes an icon of the picture (counted); 0 for none.
IconHandle create_icon(std::unique_ptr<platform::Surface> picture);
// Destroys an icon; false for one that does not exist.
bool destroy_icon(IconHandle icon);
// The icon's picture; null for none.
const platform::Surface* icon_picture(IconHandle icon);

// With a window: the icon is listed (once) and, unless the window is
// kListOnly, becomes the window's class icon; the previous class icon is
// answered (0 none, and 0 with a failure report for an unknown window).
// With window 0: every listed icon that no window of the stack has as its
// class icon any more is destroyed and unlisted; 0.
IconHandle set_class_icon(platform::WindowId window, IconHandle icon);
// The window's class icon; 0 none.
IconHandle class_icon_of(platform::WindowId window);
// The listed icons.
const std::vector<IconHandle>& class_icon_list();

}  // namespace qe
