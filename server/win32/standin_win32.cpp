#include "server/win32/standin_win32.h"

#include "server/win32/display_open.h"

namespace qe {

void layered_update(platform::WindowId window, const platform::Surface& content) {
  platform::Display* d = screen_state().display.get();
  platform::Canvas* c = d ? d->client_canvas(window) : nullptr;
  if (!c) return;
  c->reset_clip();
  c->blit({0, 0}, content, content.bounds());
}

void regenerate_window(int32_t) {}
void queue_delayed_redraw(int32_t) {}

int32_t get_task_windows(int32_t, platform::WindowId*, int32_t) { return 0; }

}  // namespace qe
