// The notification area on X11: the XEmbed system tray. Each slot is a small
// window of ours that the tray manager (the owner of _NET_SYSTEM_TRAY_S<n>)
// docks; it shows the icon scaled to the size the manager gives it, and its
// _NET_WM_NAME is the tip.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/display.h"

// X's headers come last: they define macros with common names.
#include <X11/Xlib.h>

namespace qe::platform {

class X11Tray {
 public:
  using ClickFn = std::function<void(uint32_t slot, MouseButton b, Point screen)>;
  X11Tray(::Display* dpy, int screen, std::function<bool()> alive, ClickFn click);
  ~X11Tray();
  X11Tray(const X11Tray&) = delete;
  X11Tray& operator=(const X11Tray&) = delete;

  bool set(uint32_t slot, const Surface* icon, std::optional<std::u16string_view> tip);
  void remove(uint32_t slot);
  std::optional<std::u16string> tip(uint32_t slot) const;

  // An event of an icon window or of the manager: handled, and true.
  bool handle(const XEvent& ev);

 private:
  struct Icon {
    ::Window window = 0;
    GC gc = nullptr;
    std::u16string tip;
    Size size;                // the image's
    std::vector<Rgb> pixels;  // straight alpha, rows top down
    Size shown{16, 16};       // what the manager gave the window
  };
  bool follow_manager();
  void drop_all();
  bool dock(Icon& icon);
  void set_image(Icon& icon, const Surface* image);
  void write_tip(const Icon& icon);
  void draw(const Icon& icon);
  void destroy(Icon& icon);
  Icon* find(::Window w, uint32_t* slot = nullptr);

  ::Display* dpy_;
  int screen_;
  std::function<bool()> alive_;
  ClickFn click_;
  Atom selection_ = 0, opcode_ = 0, visual_atom_ = 0, xembed_info_ = 0, net_wm_name_ = 0, utf8_ = 0;
  ::Window manager_ = 0;
  Visual* visual_ = nullptr;  // the manager's wish, or the screen's default
  int depth_ = 0;
  Colormap colormap_ = 0;
  bool own_colormap_ = false;
  std::map<uint32_t, Icon> icons_;
};

}  // namespace qe::platform
