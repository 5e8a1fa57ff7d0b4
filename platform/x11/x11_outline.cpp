#include "platform/x11/x11_outline.h"

#include <string>

#include "platform/display/screen_shapes.h"

// X's headers come last: they define macros with common names.
#include <X11/extensions/shape.h>

namespace qe::platform {

X11Outline::X11Outline(::Display* dpy, int screen) : dpy_(dpy), screen_(screen), root_(RootWindow(dpy, screen)) {}

X11Outline::~X11Outline() {
  if (!dpy_) return;
  for (const auto& [key, windows] : shown_)
    for (::Window w : windows) XDestroyWindow(dpy_, w);
  if (gc_) XFreeGC(dpy_, gc_);
  if (stipple_) XFreePixmap(dpy_, stipple_);
}

bool X11Outline::composited() const {
  const std::string name = "_NET_WM_CM_S" + std::to_string(screen_);
  return XGetSelectionOwner(dpy_, XInternAtom(dpy_, name.c_str(), False)) != 0;
}

void X11Outline::toggle(const std::vector<Rect>& rings) {
  if (composited()) {
    for (const Rect& r : rings) toggle_windows(r);
  } else {
    xor_on_root(rings);
  }
  XFlush(dpy_);
}

void X11Outline::xor_on_root(const std::vector<Rect>& rings) {
  if (!gc_) {
    // A checkerboard aligned to the root: the pixels with x + y even.
    static const char kDots[] = {0x01, 0x02};
    stipple_ = XCreateBitmapFromData(dpy_, root_, kDots, 2, 2);
    XGCValues v{};
    v.function = GXxor;
    v.foreground = WhitePixel(dpy_, screen_) ^ BlackPixel(dpy_, screen_);
    v.subwindow_mode = IncludeInferiors;
    v.fill_style = FillStippled;
    v.stipple = stipple_;
    v.ts_x_origin = v.ts_y_origin = 0;
    v.graphics_exposures = False;
    gc_ = XCreateGC(dpy_, root_,
                    GCFunction | GCForeground | GCSubwindowMode | GCFillStyle | GCStipple | GCTileStipXOrigin |
                        GCTileStipYOrigin | GCGraphicsExposures,
                    &v);
  }
  std::vector<XRectangle> parts;
  for (const Rect& ring : rings)
    for (const Rect& s : ring_strips(ring))
      parts.push_back({short(s.left), short(s.top), static_cast<unsigned short>(s.width()),
                       static_cast<unsigned short>(s.height())});
  XFillRectangles(dpy_, root_, gc_, parts.data(), int(parts.size()));
}

void X11Outline::toggle_windows(const Rect& ring) {
  const Key key{ring.left, ring.top, ring.right, ring.bottom};
  if (auto it = shown_.find(key); it != shown_.end()) {
    for (::Window w : it->second) XDestroyWindow(dpy_, w);
    shown_.erase(it);
    return;
  }
  std::vector<::Window>& windows = shown_[key];
  for (const Rect& s : ring_strips(ring)) {
    // Black dots on white, the tile aligned so that the dots fall on x + y even.
    const Pixmap tile = XCreatePixmap(dpy_, root_, 2, 2, unsigned(DefaultDepth(dpy_, screen_)));
    GC gc = XCreateGC(dpy_, tile, 0, nullptr);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) {
        const bool dot = outline_dot(s.left + x, s.top + y);
        XSetForeground(dpy_, gc, dot ? BlackPixel(dpy_, screen_) : WhitePixel(dpy_, screen_));
        XDrawPoint(dpy_, tile, gc, x, y);
      }
    XFreeGC(dpy_, gc);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixmap = tile;
    const ::Window w = XCreateWindow(dpy_, root_, s.left, s.top, unsigned(s.width()), unsigned(s.height()), 0,
                                     CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixmap,
                                     &a);
    XFreePixmap(dpy_, tile);
    // The pointer goes through them to what lies beneath.
    XShapeCombineRectangles(dpy_, w, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XMapRaised(dpy_, w);
    windows.push_back(w);
  }
}

}  // namespace qe::platform
