#include "platform/x11/x11_cursors.h"

#include <dlfcn.h>

#include <array>
#include <vector>

// X's headers come last: they define macros with common names.
#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>

namespace qe::platform {

struct X11Cursors::Functions {
  decltype(&XcursorLibraryLoadCursor) load_theme = nullptr;
  decltype(&XcursorImageCreate) image_create = nullptr;
  decltype(&XcursorImageDestroy) image_destroy = nullptr;
  decltype(&XcursorImageLoadCursor) image_load = nullptr;
  decltype(&XcursorSupportsARGB) supports_argb = nullptr;
};

namespace {

template <class F>
bool bind(void* lib, const char* name, F* out) {
  *out = reinterpret_cast<F>(dlsym(lib, name));
  return *out != nullptr;
}

// Theme names of the shapes the core font lacks, the freedesktop name first.
std::array<const char*, 2> theme_names(StandardCursor s) {
  switch (s) {
    case StandardCursor::SizeNWSE: return {"nwse-resize", "size_fdiag"};
    case StandardCursor::SizeNESW: return {"nesw-resize", "size_bdiag"};
    case StandardCursor::No: return {"not-allowed", "crossed_circle"};
    default: return {nullptr, nullptr};
  }
}

}  // namespace

unsigned core_font_shape(StandardCursor s) {
  switch (s) {
    case StandardCursor::Arrow: return XC_left_ptr;
    case StandardCursor::Cross: return XC_crosshair;
    case StandardCursor::Hand: return XC_hand2;
    case StandardCursor::Wait: return XC_watch;
    case StandardCursor::IBeam: return XC_xterm;
    case StandardCursor::SizeAll: return XC_fleur;
    case StandardCursor::SizeWE: return XC_sb_h_double_arrow;
    case StandardCursor::SizeNS: return XC_sb_v_double_arrow;
    case StandardCursor::SizeNWSE: return XC_bottom_right_corner;
    case StandardCursor::SizeNESW: return XC_bottom_left_corner;
    case StandardCursor::Help: return XC_question_arrow;
    case StandardCursor::No: return XC_X_cursor;
    case StandardCursor::Icon: return XC_icon;
  }
  return XC_left_ptr;
}

X11Cursors::X11Cursors(::Display* dpy, ::Window root, bool use_xcursor) : dpy_(dpy), root_(root) {
  if (!use_xcursor) return;
  lib_ = dlopen("libXcursor.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!lib_) return;
  fn_ = new Functions;
  if (!bind(lib_, "XcursorLibraryLoadCursor", &fn_->load_theme) ||
      !bind(lib_, "XcursorImageCreate", &fn_->image_create) ||
      !bind(lib_, "XcursorImageDestroy", &fn_->image_destroy) ||
      !bind(lib_, "XcursorImageLoadCursor", &fn_->image_load) ||
      !bind(lib_, "XcursorSupportsARGB", &fn_->supports_argb)) {
    delete fn_;
    fn_ = nullptr;
    dlclose(lib_);
    lib_ = nullptr;
  }
}

X11Cursors::~X11Cursors() {
  delete fn_;
  // Xlib may have loaded the library for itself too; the reference is ours.
  if (lib_) dlclose(lib_);
}

::Cursor X11Cursors::make(const PointerShape& shape) {
  if (shape.standard) return make_standard(*shape.standard);
  if (shape.pixels.size() != size_t(kCursorSide) * kCursorSide) return 0;
  if (fn_ && fn_->supports_argb(dpy_))
    if (::Cursor c = make_argb(shape)) return c;
  return make_pixmap(shape);
}

::Cursor X11Cursors::make_standard(StandardCursor s) {
  if (fn_)
    for (const char* name : theme_names(s))
      if (name)
        if (::Cursor c = fn_->load_theme(dpy_, name)) return c;
  return XCreateFontCursor(dpy_, core_font_shape(s));
}

::Cursor X11Cursors::make_argb(const PointerShape& shape) {
  XcursorImage* image = fn_->image_create(kCursorSide, kCursorSide);
  if (!image) return 0;
  image->xhot = XcursorDim(shape.hot.x);
  image->yhot = XcursorDim(shape.hot.y);
  for (size_t i = 0; i < shape.pixels.size(); ++i) image->pixels[i] = shape.pixels[i];
  const ::Cursor c = fn_->image_load(dpy_, image);
  fn_->image_destroy(image);
  return c;
}

// Two colours: a pixel at least half opaque shows, white when its colour is
// light, else black.
::Cursor X11Cursors::make_pixmap(const PointerShape& shape) {
  constexpr int kRowBytes = kCursorSide / 8;
  std::vector<char> source(size_t(kRowBytes) * kCursorSide), mask(source.size());
  for (int32_t y = 0; y < kCursorSide; ++y)
    for (int32_t x = 0; x < kCursorSide; ++x) {
      const uint32_t p = shape.pixels[size_t(y) * kCursorSide + size_t(x)];
      const uint32_t a = p >> 24;
      if (a < 128) continue;
      // Premultiplied: light when the colour is at least half the alpha.
      const uint32_t sum = ((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff);
      const size_t byte = size_t(y) * kRowBytes + size_t(x / 8);
      const char bit = char(1 << (x % 8));
      mask[byte] |= bit;
      if (sum * 2 >= a * 3) source[byte] |= bit;
    }
  const Pixmap src = XCreateBitmapFromData(dpy_, root_, source.data(), kCursorSide, kCursorSide);
  const Pixmap msk = XCreateBitmapFromData(dpy_, root_, mask.data(), kCursorSide, kCursorSide);
  XColor white{}, black{};
  white.red = white.green = white.blue = 0xffff;
  white.flags = black.flags = DoRed | DoGreen | DoBlue;
  ::Cursor c = 0;
  if (src && msk)
    c = XCreatePixmapCursor(dpy_, src, msk, &white, &black, unsigned(shape.hot.x), unsigned(shape.hot.y));
  if (src) XFreePixmap(dpy_, src);
  if (msk) XFreePixmap(dpy_, msk);
  return c;
}

}  // namespace qe::platform
