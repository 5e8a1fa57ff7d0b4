// Opening and closing the server's display.
#include "server/win32/display_open.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "library/trace/debug_channel.h"
#include "platform/version_profile.h"
#include "server/core/design_load.h"
#include "server/core/standin_server.h"
#include "server/core/window_stack.h"
#include "server/forms/window_records.h"
#include "server/objects/lookup.h"
#include "server/render/gradients.h"
#include "server/render/server_palette.h"
#include "server/win32/debug_window.h"
#include "server/win32/delayed_redraw.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/class_icons.h"
#include "server/win32/draw_targets.h"
#include "server/win32/cursors.h"
#include "server/win32/standin_win32.h"
#include "server/win32/windows_fonts.h"
#include "server/win32/windows.h"
#include "server/forms/new_design.h"
#include "server/core/request_loop.h"
#include "server/win32/windows_palette.h"
#include "server/render/icon_records.h"
#include "server/win32/tray_icons.h"

namespace qe {

ScreenState& screen_state() {
  static ScreenState s;
  return s;
}

DisplaySize display_size() {
  const ScreenState& s = screen_state();
  return {s.width_1, s.height_1, s.height_1 + 1};
}

namespace {

// The library's waits call this when the display's descriptor is readable.
int pump_display() {
  ScreenState& s = screen_state();
  return s.loop && s.loop->pump(window_proc()) ? 1 : 0;
}

void read_trace_switches(int argc, char** argv, ScreenState& s) {
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    if (std::strcmp(argv[i], "-showall") == 0) {
      s.show_all = true;
      return;
    }
    if (std::strcmp(argv[i], "-protoall") == 0) {
      s.proto_all = true;
      return;
    }
  }
}

// Every version flag follows from the fixed profile of a current Windows.
void read_version(ScreenState& s) {
  const platform::VersionProfile v = platform::version_profile();
  s.windows_version = v.major * 100 + v.minor;
  s.platform_id = v.platform_id;
  s.xp_or_later = s.vista_or_later = s.win8_or_later = 1;
  s.win8_or_10 = s.win10 = v.true_major >= 10 ? 1 : 0;
  s.flat_menus = platform::flat_menus(s.bits) ? 1 : 0;
  // No truthful "Windows %d.%d" exists here: one line names the kernel instead.
  qe_dll_printf("Linux %s\n", platform::kernel_release().c_str());
}

void open_server_window(ScreenState& s) {
  WindowRecords& r = window_records();
  s.server_window =
      s.display->create_window(platform::Rect{0, 0, 1, 1}, platform::WindowKind::Hidden, u"Sarvint9 Server");
  s.display->set_title(s.server_window, u"kill all Sarvint9 clients");
  s.display->set_word(s.server_window, 0);
  window_dc_rec& rec = r.records[0];
  rec = window_dc_rec{};
  rec.window = s.server_window;
  rec.client_width = rec.client_height = 1;
  // The bottom record of the window stack stands for the hidden window: the
  // lookups from the top stop above it.
  auto& stack = window_stack();
  if (stack.empty()) {
    window_rec bottom;
    bottom.window = int32_t(s.server_window);
    stack.push_back(bottom);
  }
}

void put_le(uint8_t* p, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(v >> (8 * i));
}

void make_bitmap_header(ScreenState& s) {
  if (!s.bitmap_header_made) {
    uint8_t* h = s.bitmap_header.data();
    put_le(h, 40, 4);         // biSize
    put_le(h + 12, 1, 2);     // biPlanes
    put_le(h + 16, 0, 4);     // BI_RGB
    put_le(h + 24, 1000, 4);  // pixels per metre
    put_le(h + 28, 1000, 4);
    s.bitmap_header_made = true;
  }
  if (s.planes * s.bits == 4) copy_palette_rgbquad(s.bitmap_header.data() + 40, 16);
}

std::array<std::array<uint8_t, 256>, 256>& blend_storage() {
  static std::array<std::array<uint8_t, 256>, 256> table{};
  return table;
}

// Windows that show no object tree follow the work area: each is opened
// anew at its moved place.
void move_plain_windows(const ServerRect& area) {
  const ScreenState& s = screen_state();
  auto& stack = window_stack();
  for (size_t i = stack.size(); i-- > 1;) {
    window_rec& w = stack[i];
    if (w.tree) continue;
    CloseWindow(platform::WindowId(w.window));
    w.x += area.x - s.work_area.x;
    w.y += area.y - s.work_area.y;
    w.window = int32_t(open_window_and_select(w.x, w.y, w.w, w.h, w.x, 0, kModeNormal, nullptr, 0));
    (void)regenerate_window(int32_t(i), 0, 0, 0, 0);
    queue_delayed_redraw(w.window);
  }
}

}  // namespace

const std::array<std::array<uint8_t, 256>, 256>& blend_table() { return blend_storage(); }

void make_blend_table() {
  auto& t = blend_storage();
  for (int a = 0; a < 256; ++a)
    for (int v = 0; v < 256; ++v) t[a][v] = uint8_t(a * v / 256);
}

int open_windows_display(int argc, char** argv, std::unique_ptr<platform::Display> display) {
  ScreenState& s = screen_state();
  WindowRecords& r = window_records();
  // A display opened again starts afresh; the class numbers go on.
  const int32_t class_counter = r.class_counter;
  r = WindowRecords{};
  r.class_counter = class_counter;
  s.palette_display = false;
  s.show_all = s.proto_all = false;
  set_state_flag(2);
  read_trace_switches(argc, argv, s);

  s.display = display ? std::move(display) : platform::display_open(argc, argv);
  if (!s.display) return -1;
  const platform::ScreenInfo info = s.display->screen();
  s.width_1 = info.size.w - 1;
  s.height_1 = info.size.h - 1;
  s.planes = 1;
  s.bits = info.depth;
  s.colors = s.bits == 4 ? 16 : 256;
  read_version(s);
  r.count = 1;

  open_server_window(s);
  r.current = 0;
  if (info.palette) {
    qe_dll_printf("Color palettes supported\n");
    s.palette_display = true;
    s.display->set_system_palette_use(platform::PaletteUse::Static);
  }
  const int depth = s.planes * s.bits;
  s.colors = depth >= 8 ? 256 : depth == 4 ? 16 : s.colors;

  open_cursor_table();
  create_default_objects();
  // The arrow shows from the start.
  if (set_cursor_shape(0) == 0) current_cursor() = 0;
  make_bitmap_header(s);
  s.desktop_rect = s.work_area = {0, 0, s.width_1 + 1, s.height_1 + 1};
  update_screen_geometry();
  for (int i = 0; i < 16; ++i) s.color_index_map[i] = uint8_t(i);
  if (depth < 8) std::swap(s.color_index_map[7], s.color_index_map[8]);
  else if (depth > 8) qe_dll_printf("Color format = %d bits per pixel\n", depth);

  make_blend_table();
  if (!s.pointer_fifo) s.pointer_fifo = qe_fifo_create(120);
  s.loop = std::make_unique<platform::EventLoop>(*s.display);
  _qe_set_display_pump(pump_display);
  return 0;
}

int add_monitor_rect(const platform::Rect& monitor, const platform::Rect& work) {
  ScreenState& s = screen_state();
  s.monitors.push_back(monitor);
  s.work_areas.push_back(work);
  return 1;
}

int update_screen_geometry() {
  ScreenState& s = screen_state();
  if (!s.display) return 1;
  s.monitors.clear();
  s.work_areas.clear();
  const platform::ScreenInfo info = s.display->screen();
  for (const auto& m : info.monitors) add_monitor_rect(m.area, m.work);
  int32_t left = INT32_MAX, right = INT32_MIN, top = INT32_MAX, bottom = INT32_MIN;
  for (const auto& m : s.monitors) {
    left = std::min(left, m.left), right = std::max(right, m.right);
    top = std::min(top, m.top), bottom = std::max(bottom, m.bottom);
  }
  if (s.monitors.empty()) {
    left = top = 0, right = info.size.w, bottom = info.size.h;
  }
  s.width_1 = right - 1;
  s.height_1 = top < 0 ? bottom - 1 : bottom - top - 1;
  s.origin_x = left;
  s.origin_y = 0;

  // The work area of the monitor at the origin stands where the taskbar's
  // complement stood, in server coordinates.
  platform::Rect work = platform::Rect::from_xywh(0, 0, s.width_1 + 1, s.height_1 + 1);
  for (size_t i = 0; i < s.monitors.size(); ++i)
    if (s.monitors[i].contains({0, 0})) work = s.work_areas[i];
  const ServerRect area{work.left, s.height_1 + 1 - work.bottom, int32_t(work.width()), int32_t(work.height())};
  // Compared with the last work area, not with the whole desktop: a panel that
  // stays would otherwise move the windows again on every call.
  if (!(area == s.work_area)) move_plain_windows(area);
  s.work_area = area;
  s.desktop_rect = {s.origin_x, s.origin_y, s.width_1 + 1 - s.origin_x, s.height_1 + 1};
  return 1;
}

void choose_theme() {
  const ScreenState& s = screen_state();
  const char* name = s.win8_or_later                             ? "FlatUI.conf"
                     : s.bits > 15 && s.vista_or_later && s.flat_menus ? "WinAreo.conf"
                     : s.xp_or_later && s.flat_menus                    ? "WinXP.conf"
                                                                        : "Win95.conf";
  // A theme that is not installed leaves the design as it is.
  const int32_t saved = error_word;
  (void)new_design(name);
  error_word = saved;
}

int close_display() {
  ScreenState& s = screen_state();
  WindowRecords& r = window_records();
  _qe_set_display_pump(nullptr);
  _DeinitDisplay(0);
  WindowsPalette& palette = windows_palette();
  palette.closing = true;
  std::vector<intptr_t>& tray = tray_icon_slots();
  for (size_t i = 0; i < tray.size(); ++i)
    if (tray[i]) {
      tray_icon(int32_t(i), nullptr, nullptr);
      tray[i] = 0;
    }
  if (bitmap_font_count() > 0) {
    remove_bitmap_font_file();
    bitmap_font_count() = 0;
  }
  close_cursor_table();
  for (int32_t i = r.count - 1; i >= 1; --i)
    if (CloseWindow(r.records[i].window) != 0) break;
  r.current = 0;
  delete_default_objects();
  destroy_class_windows();
  (void)set_class_icon(0, 0);  // no window is left to show a class icon
  if (palette.handle) delete_palette_object(palette.handle);
  reset_windows_palette();
  if (s.display) s.display->destroy_window(s.server_window);
  s.server_window = 0;
  r.records.fill(window_dc_rec{});
  r.count = 0;
  free_font_cache();
  free_gradient(current_gradient);
  s.loop.reset();
  s.display.reset();
  return 1;
}

intptr_t find_desktop_list_view() { return 0; }
bool load_layered_update_entry() { return true; }
bool load_gesture_config_entry() { return true; }
void block_window_gestures(platform::WindowId) {}

}  // namespace qe
