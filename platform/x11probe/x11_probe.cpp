#include "platform/x11_probe.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace qe::platform {

bool x11_server_answers(const char* name) {
  const char* display = name ? name : std::getenv("DISPLAY");
  if (!display || !*display) return false;
  Display* d = XOpenDisplay(display);
  if (!d) return false;
  XCloseDisplay(d);
  return true;
}

}  // namespace qe::platform
