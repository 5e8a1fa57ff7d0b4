// Pointer shapes on X: the core cursor font, and through libXcursor (loaded
// at run time when it is installed) theme cursors and ARGB images. Without
// it created cursors are two-colour pixmaps, and the shapes the core font
// lacks take the replacements of core_font_shape.
#pragma once
#include "platform/display.h"

// X's headers come last: they define macros with common names.
#include <X11/Xlib.h>

namespace qe::platform {

class X11Cursors {
 public:
  // use_xcursor false: the core font and pixmaps only, as without libXcursor.
  X11Cursors(::Display* dpy, ::Window root, bool use_xcursor);
  ~X11Cursors();
  X11Cursors(const X11Cursors&) = delete;
  X11Cursors& operator=(const X11Cursors&) = delete;

  bool xcursor() const { return lib_ != nullptr; }
  ::Cursor make(const PointerShape& shape);  // 0 when it cannot be made

 private:
  ::Cursor make_standard(StandardCursor s);
  ::Cursor make_argb(const PointerShape& shape);
  ::Cursor make_pixmap(const PointerShape& shape);

  ::Display* dpy_;
  ::Window root_;
  void* lib_ = nullptr;
  struct Functions;
  Functions* fn_ = nullptr;
};

// The core font's glyph for a standard shape. The font has no diagonal
// double arrows and no "not allowed": SizeNWSE shows the bottom-right corner
// (XC_bottom_right_corner), SizeNESW the bottom-left one
// (XC_bottom_left_corner), No the X (XC_X_cursor).
unsigned core_font_shape(StandardCursor s);

}  // namespace qe::platform
