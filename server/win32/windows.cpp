// Opening and closing the server's platform windows.
#include "server/win32/windows.h"

#include <algorithm>

#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/windows_palette.h"

namespace qe {

WindowRecords& window_records() {
  static WindowRecords r;
  return r;
}

int32_t window_record_index(platform::WindowId w) {
  const WindowRecords& r = window_records();
  for (int32_t i = 0; w != 0 && i < r.count; ++i)
    if (r.records[i].window == w) return i;
  return -1;
}

platform::WindowId OpenWindow(int32_t x, int32_t y, int32_t w, int32_t h, platform::WindowId parent,
                              int32_t mode, const char16_t* title, int32_t parent_id) {
  ScreenState& s = screen_state();
  WindowRecords& r = window_records();
  if (!s.display) return 0;
  s.display->flush();
  mode &= ~kModeTopmost;  // no z-order requests until window management comes
  if (mode == kModeNormal4) mode = kModeNormal;
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (r.count >= kMaxWindowRecords) return 0;
  r.open_close = true;
  if (mode == kModeAux) parent = s.server_window;

  // Server y grows upwards and names the bottom row; the screen's y grows downwards.
  const int32_t top = s.height_1 + 1 - y - h;
  const platform::WindowId window =
      s.display->create_window(platform::Rect::from_xywh(x, top, w, h), platform::WindowKind::Normal);
  if (!window) {
    r.open_close = false;
    return 0;
  }
  const int32_t index = r.count;
  window_dc_rec& rec = r.records[index];
  rec = window_dc_rec{};
  rec.window = window;
  if ((mode & ~kModeTransparent) == kModeNormal && !parent) rec.owner = window;
  rec.aux_mode = mode == kModeAux ? mode : 0;
  s.display->set_word(window, index);

  if (title && title[0] && title[1]) s.display->set_title(window, title);
  if (s.palette_display) {
    s.display->set_system_palette_use(platform::PaletteUse::Static);
    select_palette(window, windows_palette().handle, true);
  }
  if (mode != kModeTask && mode != kModeTaskButton) s.display->show(window, platform::ShowCommand::Show);

  const platform::Rect client = *s.display->client_rect(window);
  rec.client_x = client.left;
  rec.client_top = client.top;
  rec.client_width = int32_t(client.width());
  rec.client_height = int32_t(client.height());
  ++r.count;
  r.open_close = false;
  (void)parent_id;
  return window;
}

int32_t CloseWindow(platform::WindowId window) {
  ScreenState& s = screen_state();
  WindowRecords& r = window_records();
  const int32_t index = window_record_index(window);
  if (index <= 0) return -1;
  r.open_close = true;
  // The last record moves into the gap; its window learns its new index.
  const int32_t last = r.count - 1;
  if (index != last) {
    r.records[index] = r.records[last];
    s.display->set_word(r.records[index].window, index);
  }
  r.records[last] = window_dc_rec{};
  --r.count;
  // The window now last holds the current DC.
  r.current = r.count - 1;
  s.display->destroy_window(window);
  apply_selections();
  r.open_close = false;
  return 0;
}

}  // namespace qe
