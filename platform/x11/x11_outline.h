// Screen outlines on X. Without a compositor (no owner of _NET_WM_CM_S<n>)
// the dotted pixels are XORed on the root with IncludeInferiors, across every
// window; a compositor would show such drawing nowhere, so there each ring's
// sides are thin override-redirect windows in the dotted pattern, shown by
// the first drawing and taken away by the second.
#pragma once
#include <map>
#include <tuple>
#include <vector>

#include "platform/display.h"

// X's headers come last: they define macros with common names.
#include <X11/Xlib.h>

namespace qe::platform {

class X11Outline {
 public:
  X11Outline(::Display* dpy, int screen);
  ~X11Outline();
  X11Outline(const X11Outline&) = delete;
  X11Outline& operator=(const X11Outline&) = delete;

  void toggle(const std::vector<Rect>& rings);
  // The connection is gone: the destructor makes no more calls.
  void detach() { dpy_ = nullptr; }

 private:
  bool composited() const;
  void xor_on_root(const std::vector<Rect>& rings);
  void toggle_windows(const Rect& ring);

  ::Display* dpy_;
  int screen_;
  ::Window root_;
  GC gc_ = nullptr;
  Pixmap stipple_ = 0;
  using Key = std::tuple<int32_t, int32_t, int32_t, int32_t>;
  std::map<Key, std::vector<::Window>> shown_;  // the windows of each ring shown
};

}  // namespace qe::platform
