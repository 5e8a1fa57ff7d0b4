#include "platform/x11/x11_tray.h"

#include <cstdlib>
#include <string>

#include "platform/x11/x11_text.h"

// X's headers come last: they define macros with common names.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

namespace qe::platform {
namespace {

constexpr long kRequestDock = 0;   // SYSTEM_TRAY_REQUEST_DOCK
constexpr long kXembedMapped = 1;  // _XEMBED_INFO flags: the embedder maps us
// Without the manager's 32-bit visual, transparent pixels show the menu
// colour, as icons in menus do.
constexpr Rgb kBackground{240, 240, 240};

unsigned long channel(uint32_t v, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!(mask & 1ul << shift)) ++shift;
  const unsigned long top = mask >> shift;
  return ((v * top + 127) / 255) << shift;
}

}  // namespace

X11Tray::X11Tray(::Display* dpy, int screen, std::function<bool()> alive, ClickFn click)
    : dpy_(dpy), screen_(screen), alive_(std::move(alive)), click_(std::move(click)) {
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
  selection_ = XInternAtom(dpy_, selection.c_str(), False);
  opcode_ = XInternAtom(dpy_, "_NET_SYSTEM_TRAY_OPCODE", False);
  visual_atom_ = XInternAtom(dpy_, "_NET_SYSTEM_TRAY_VISUAL", False);
  xembed_info_ = XInternAtom(dpy_, "_XEMBED_INFO", False);
  net_wm_name_ = XInternAtom(dpy_, "_NET_WM_NAME", False);
  utf8_ = XInternAtom(dpy_, "UTF8_STRING", False);
}

X11Tray::~X11Tray() { drop_all(); }

// The manager of now. One that went away takes our icons along; a new one
// is followed (for its end) and asked for its visual.
bool X11Tray::follow_manager() {
  const ::Window m = XGetSelectionOwner(dpy_, selection_);
  // A new manager can have the old one's id (X hands out a closed client's
  // ids again); the old one's end is in our queue by now.
  XEvent gone;
  if (manager_ && XCheckTypedWindowEvent(dpy_, manager_, DestroyNotify, &gone)) drop_all();
  if (m == manager_) return m != None;
  drop_all();
  manager_ = m;
  if (m == None) return false;
  XSelectInput(dpy_, m, StructureNotifyMask);
  visual_ = DefaultVisual(dpy_, screen_);
  depth_ = DefaultDepth(dpy_, screen_);
  colormap_ = DefaultColormap(dpy_, screen_);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy_, m, visual_atom_, 0, 1, False, XA_VISUALID, &type, &format, &count, &after, &data) ==
          Success && data) {
    if (format == 32 && count == 1) {
      XVisualInfo want{};
      want.visualid = VisualID(reinterpret_cast<const unsigned long*>(data)[0]);
      want.screen = screen_;
      int n = 0;
      if (XVisualInfo* vi = XGetVisualInfo(dpy_, VisualIDMask | VisualScreenMask, &want, &n)) {
        if (n > 0 && vi[0].visual != visual_) {
          visual_ = vi[0].visual;
          depth_ = vi[0].depth;
          colormap_ = XCreateColormap(dpy_, RootWindow(dpy_, screen_), visual_, AllocNone);
          own_colormap_ = true;
        }
        XFree(vi);
      }
    }
    XFree(data);
  }
  return true;
}

void X11Tray::drop_all() {
  for (auto& [slot, icon] : icons_) destroy(icon);
  icons_.clear();
  if (own_colormap_ && alive_()) XFreeColormap(dpy_, colormap_);
  own_colormap_ = false;
  colormap_ = 0;
  manager_ = 0;
}

void X11Tray::destroy(Icon& icon) {
  if (!alive_()) return;
  if (icon.gc) XFreeGC(dpy_, icon.gc);
  if (icon.window) XDestroyWindow(dpy_, icon.window);
  icon.gc = nullptr;
  icon.window = 0;
  XFlush(dpy_);
}

bool X11Tray::set(uint32_t slot, const Surface* image, std::optional<std::u16string_view> tip) {
  if (!alive_() || !follow_manager()) return false;
  auto it = icons_.find(slot);
  const bool fresh = it == icons_.end();
  Icon& icon = fresh ? icons_[slot] : it->second;
  if (tip) icon.tip = std::u16string(*tip);
  set_image(icon, image);
  if (fresh && !dock(icon)) {
    destroy(icon);
    icons_.erase(slot);
    return false;
  }
  write_tip(icon);
  draw(icon);
  XFlush(dpy_);
  return true;
}

// A window in the manager's visual, announced by _XEMBED_INFO, and the dock
// request.
bool X11Tray::dock(Icon& icon) {
  XSetWindowAttributes a{};
  a.colormap = colormap_;
  a.border_pixel = 0;
  a.background_pixel = 0;
  a.event_mask = ExposureMask | ButtonPressMask | StructureNotifyMask;
  icon.window = XCreateWindow(dpy_, RootWindow(dpy_, screen_), 0, 0, unsigned(icon.shown.w),
                              unsigned(icon.shown.h), 0, depth_, InputOutput, visual_,
                              CWColormap | CWBorderPixel | CWBackPixel | CWEventMask, &a);
  if (!icon.window) return false;
  icon.gc = XCreateGC(dpy_, icon.window, 0, nullptr);
  const long info[2] = {0, kXembedMapped};
  XChangeProperty(dpy_, icon.window, xembed_info_, xembed_info_, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(info), 2);
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = manager_;
  ev.xclient.message_type = opcode_;
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = CurrentTime;
  ev.xclient.data.l[1] = kRequestDock;
  ev.xclient.data.l[2] = long(icon.window);
  XSendEvent(dpy_, manager_, False, NoEventMask, &ev);
  return true;
}

void X11Tray::set_image(Icon& icon, const Surface* image) {
  icon.pixels.clear();
  icon.size = {};
  if (!image) return;
  icon.size = image->size();
  icon.pixels.reserve(size_t(icon.size.w) * size_t(icon.size.h));
  for (int32_t y = 0; y < icon.size.h; ++y)
    for (int32_t x = 0; x < icon.size.w; ++x) icon.pixels.push_back(image->decode(image->pixel({x, y})));
}

void X11Tray::write_tip(const Icon& icon) {
  const std::string utf8 = utf8_from_utf16(icon.tip);
  XChangeProperty(dpy_, icon.window, net_wm_name_, utf8_, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(utf8.data()), int(utf8.size()));
}

// The image scaled to the window (nearest pixel); with a 32-bit visual the
// tray composes our alpha, else it is blended over the menu colour here.
void X11Tray::draw(const Icon& icon) {
  const int32_t w = icon.shown.w, h = icon.shown.h;
  if (!icon.window || w <= 0 || h <= 0) return;
  XImage* img = XCreateImage(dpy_, visual_, unsigned(depth_), ZPixmap, 0, nullptr, unsigned(w), unsigned(h), 32, 0);
  if (!img) return;
  img->data = static_cast<char*>(std::calloc(size_t(img->bytes_per_line), size_t(h)));
  if (!img->data) {
    XDestroyImage(img);
    return;
  }
  const unsigned long rgb_mask = visual_->red_mask | visual_->green_mask | visual_->blue_mask;
  const unsigned long alpha_mask = depth_ == 32 ? 0xffffffffUL & ~rgb_mask : 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      Rgb c{0, 0, 0, 0};
      if (!icon.pixels.empty())
        c = icon.pixels[size_t(y * icon.size.h / h) * size_t(icon.size.w) + size_t(x * icon.size.w / w)];
      uint32_t r = c.r, g = c.g, b = c.b;
      if (alpha_mask) {
        r = r * c.a / 255, g = g * c.a / 255, b = b * c.a / 255;
      } else {
        r = (r * c.a + kBackground.r * (255u - c.a) + 127) / 255;
        g = (g * c.a + kBackground.g * (255u - c.a) + 127) / 255;
        b = (b * c.a + kBackground.b * (255u - c.a) + 127) / 255;
      }
      XPutPixel(img, x, y,
                channel(r, visual_->red_mask) | channel(g, visual_->green_mask) | channel(b, visual_->blue_mask) |
                    channel(c.a, alpha_mask));
    }
  XPutImage(dpy_, icon.window, icon.gc, img, 0, 0, 0, 0, unsigned(w), unsigned(h));
  XDestroyImage(img);
}

void X11Tray::remove(uint32_t slot) {
  auto it = icons_.find(slot);
  if (it == icons_.end()) return;
  destroy(it->second);
  icons_.erase(it);
}

std::optional<std::u16string> X11Tray::tip(uint32_t slot) const {
  auto it = icons_.find(slot);
  if (it == icons_.end()) return std::nullopt;
  return it->second.tip;
}

X11Tray::Icon* X11Tray::find(::Window w, uint32_t* slot) {
  for (auto& [s, icon] : icons_)
    if (icon.window == w) {
      if (slot) *slot = s;
      return &icon;
    }
  return nullptr;
}

bool X11Tray::handle(const XEvent& ev) {
  if (ev.type == DestroyNotify && manager_ && ev.xdestroywindow.window == manager_) {
    drop_all();
    return true;
  }
  uint32_t slot = 0;
  Icon* icon = find(ev.xany.window, &slot);
  if (!icon) return false;
  switch (ev.type) {
    case Expose:
      if (ev.xexpose.count == 0) draw(*icon);
      break;
    case ConfigureNotify:
      if (ev.xconfigure.width != icon->shown.w || ev.xconfigure.height != icon->shown.h) {
        icon->shown = {ev.xconfigure.width, ev.xconfigure.height};
        draw(*icon);
      }
      break;
    case ButtonPress: {
      // Presses only; X's buttons 1 to 3 are left, middle and right.
      // (X's None macro hides the button's name here.)
      const XButtonEvent& b = ev.xbutton;
      if (b.button == Button1) click_(slot, MouseButton::Left, {b.x_root, b.y_root});
      if (b.button == Button2) click_(slot, MouseButton::Middle, {b.x_root, b.y_root});
      if (b.button == Button3) click_(slot, MouseButton::Right, {b.x_root, b.y_root});
      break;
    }
    case DestroyNotify:
      // Gone with a manager that did not keep it: nothing to destroy.
      if (icon->gc) XFreeGC(dpy_, icon->gc);
      icons_.erase(slot);
      break;
    default: break;
  }
  return true;
}

}  // namespace qe::platform
