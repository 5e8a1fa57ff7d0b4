// Opening and closing the server's display: screen and monitor geometry, the
// version profile, the hidden server window and the event pump.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/display.h"
#include "platform/event_loop.h"

namespace qe {

// {x, y, w, h} in server coordinates (y upwards).
struct ServerRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const ServerRect&, const ServerRect&) = default;
};

struct ScreenState {
  std::unique_ptr<platform::Display> display;
  std::unique_ptr<platform::EventLoop> loop;
  int32_t width_1 = 0;   // screen width - 1
  int32_t height_1 = 0;  // screen height - 1
  int32_t origin_x = 0;  // left edge of the leftmost monitor
  int32_t origin_y = 0;
  ServerRect desktop_rect;
  ServerRect work_area;  // the last work area that windows were placed for
  std::vector<platform::Rect> monitors;    // screen coordinates, one per monitor
  std::vector<platform::Rect> work_areas;  // beside them
  int32_t planes = 1;
  int32_t bits = 32;
  int32_t colors = 256;
  bool palette_display = false;
  // The version word (major * 100 + minor) and the flags derived from it.
  int32_t windows_version = 0;
  int32_t platform_id = 0;
  int32_t xp_or_later = 0, vista_or_later = 0, win8_or_later = 0, win8_or_10 = 0, win10 = 0;
  int32_t flat_menus = 0;
  // Message trace of the window procedure ("-showall", "-protoall").
  bool show_all = false;
  bool proto_all = false;
  platform::WindowId server_window = 0;
  std::array<uint8_t, 16> color_index_map{};
  // The bitmap header shared by pixel transfers: a BITMAPINFOHEADER and 256
  // colour slots, little-endian as in a BMP file.
  std::array<uint8_t, 1064> bitmap_header{};
  bool bitmap_header_made = false;
  // Pointer records of the window procedure for the core's pointer pump.
  void* pointer_fifo = nullptr;
};
ScreenState& screen_state();

// The largest x and y of the display (width - 1, height - 1) and the screen
// height.
struct DisplaySize {
  int32_t max_x;
  int32_t max_y;
  int32_t screen_height;
};
DisplaySize display_size();

// Opens the display (X11, or the display in memory; `display` when given, for
// a caller in the same process) and everything the server keeps about it; 0,
// or -1 when no display could be opened at all.
int open_windows_display(int argc, char** argv, std::unique_ptr<platform::Display> display = nullptr);
// Closes the windows and the display; 1.
int close_display();
// Reads monitors, screen size and work area again; 1.
int update_screen_geometry();
// Adds one monitor and its work area to the lists; 1 (go on).
int add_monitor_rect(const platform::Rect& monitor, const platform::Rect& work);
// The theme design file of the version profile, loaded as the design.
void choose_theme();

// No desktop list view on Linux: null.
intptr_t find_desktop_list_view();
// The entry points exist on every platform this runs on: true.
bool load_layered_update_entry();
bool load_gesture_config_entry();
// Nothing to block: the platform makes no gestures of its own.
void block_window_gestures(platform::WindowId window);

// blend_table[a][v] = a * v / 256: the weights of alpha blending.
const std::array<std::array<uint8_t, 256>, 256>& blend_table();
void make_blend_table();

// The event sink of the server's windows (the window procedure).
platform::EventSink& window_proc();

}  // namespace qe
