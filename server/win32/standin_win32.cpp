#include "server/win32/standin_win32.h"

#include "server/core/window_stack.h"
#include "server/forms/standin_form_open.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/windows.h"

namespace qe {

void layered_update(platform::WindowId window, const platform::Surface& content) {
  platform::Display* d = screen_state().display.get();
  platform::Canvas* c = d ? d->client_canvas(window) : nullptr;
  if (!c) return;
  c->reset_clip();
  c->blit({0, 0}, content, content.bounds());
}

ImeCaret& ime_caret() {
  static ImeCaret c;
  return c;
}

}  // namespace qe
