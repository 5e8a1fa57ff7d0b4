#include "server/win32/standin_win32.h"

#include <string_view>

#include "server/core/window_stack.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/windows.h"

namespace qe {

int32_t select_window_dc(platform::WindowId window) {
  WindowRecords& r = window_records();
  const int32_t index = window ? window_record_index(window) : 0;
  if (index < 0) return -1;
  if (index == r.current && index != 0) return 0;
  r.current = index;
  apply_selections();
  return index == 0 ? -1 : 1;
}

platform::WindowId open_window_and_select(int32_t x, int32_t y, int32_t w, int32_t h, int32_t,
                                          platform::WindowId parent, int32_t mode, const char16_t* title,
                                          int32_t parent_id) {
  const platform::WindowId window = OpenWindow(x, y, w, h, parent, mode, title, parent_id);
  if (window && mode != kModeTaskButton) select_window_dc(window);
  return window;
}

void regenerate_window(int32_t) {}
void queue_delayed_redraw(int32_t) {}

int32_t get_task_windows(int32_t task, platform::WindowId* out, int32_t max) {
  int32_t n = 0;
  for (const window_rec& w : window_stack())
    if (w.task == task && w.window && n < max) {
      if (out) out[n] = platform::WindowId(w.window);
      ++n;
    }
  return n;
}

uint32_t compute_window_style(const void*) { return 0; }

int32_t set_window_text(platform::WindowId window, const char16_t* text) {
  ScreenState& s = screen_state();
  if (!s.display || !text) return 0;
  std::u16string_view t(text);
  return s.display->set_title(window, t.substr(0, 250)) ? 1 : 0;
}

std::vector<intptr_t>& tray_icon_slots() {
  static std::vector<intptr_t> slots;
  return slots;
}

int32_t tray_icon(int32_t, const void*, const char16_t*) { return 1; }

int32_t& bitmap_font_count() {
  static int32_t count = 0;
  return count;
}

void remove_bitmap_font_file() {}
void free_font_cache() {}

bool attach_menu_bar(platform::WindowId) { return false; }
int32_t set_class_icon(platform::WindowId, platform::WindowId) { return 0; }

}  // namespace qe
