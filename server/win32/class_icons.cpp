#include "server/win32/class_icons.h"

#include <algorithm>
#include <map>

#include "library/trace/debug_channel.h"
#include "server/core/window_stack.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"

namespace qe {
namespace {

struct Icons {
  std::map<IconHandle, std::unique_ptr<platform::Surface>> pictures;
  IconHandle next = 1;
  std::vector<IconHandle> listed;
  std::map<platform::WindowId, IconHandle> class_icons;
};

Icons& icons() {
  static Icons i;
  return i;
}

bool shown_by_a_window(IconHandle icon) {
  const Icons& i = icons();
  for (const window_rec& w : window_stack()) {
    auto it = i.class_icons.find(platform::WindowId(w.window));
    if (it != i.class_icons.end() && it->second == icon) return true;
  }
  return false;
}

// Windows that went keep no class icon.
void forget_gone_windows() {
  Icons& i = icons();
  platform::Display* d = screen_state().display.get();
  std::erase_if(i.class_icons, [&](const auto& entry) { return !d || !d->state(entry.first); });
}

}  // namespace

IconHandle create_icon(std::unique_ptr<platform::Surface> picture) {
  if (!picture) return 0;
  Icons& i = icons();
  const IconHandle handle = i.next++;
  i.pictures[handle] = std::move(picture);
  ++gdi_counters().icons;
  return handle;
}

bool destroy_icon(IconHandle icon) {
  if (!icons().pictures.erase(icon)) return false;
  --gdi_counters().icons;
  return true;
}

const platform::Surface* icon_picture(IconHandle icon) {
  const Icons& i = icons();
  auto it = i.pictures.find(icon);
  return it == i.pictures.end() ? nullptr : it->second.get();
}

IconHandle set_class_icon(platform::WindowId window, IconHandle icon) {
  Icons& i = icons();
  if (window) {
    if (icon && std::find(i.listed.begin(), i.listed.end(), icon) == i.listed.end()) i.listed.push_back(icon);
    if (window == kListOnly) return 0;
    platform::Display* d = screen_state().display.get();
    if (!d || !d->state(window)) {
      gdi_failed("SetClassLong()");
      return 0;
    }
    IconHandle& slot = i.class_icons[window];
    const IconHandle previous = slot;
    slot = icon;
    d->set_icon(window, icon_picture(icon));
    return previous;
  }
  forget_gone_windows();
  std::erase_if(i.listed, [](IconHandle listed) {
    if (shown_by_a_window(listed)) return false;
    if (!destroy_icon(listed)) qe_dll_printf("Sarvint9: can't destroy icon, %s\n", "no such icon");
    return true;
  });
  if (i.listed.empty()) i.listed.shrink_to_fit();
  return 0;
}

IconHandle class_icon_of(platform::WindowId window) {
  const Icons& i = icons();
  auto it = i.class_icons.find(window);
  return it == i.class_icons.end() ? 0 : it->second;
}

const std::vector<IconHandle>& class_icon_list() { return icons().listed; }

}  // namespace qe
