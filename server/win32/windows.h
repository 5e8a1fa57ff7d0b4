// The server's platform windows: one record per window (index 0 the hidden
// server window), opened and closed here.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/display.h"

namespace qe {

struct obj_rec;

// Drawing state of one platform window. In process memory only, so it holds
// 64-bit words where the original had 32-bit handles.
struct window_dc_rec {
  platform::WindowId window = 0;
  platform::WindowId owner = 0;  // the window itself for a normal window without parent
  intptr_t layered_bitmap = 0;
  intptr_t layered_dc = 0;
  intptr_t previous_font = 0;
  intptr_t previous_brush = 0;
  intptr_t previous_pen = 0;
  intptr_t previous_palette = 0;
  intptr_t ime_context = 0;  // none until there is input-method support
  int32_t client_x = 0;      // screen position of the client area (y down)
  int32_t client_top = 0;
  int32_t client_width = 0;
  int32_t client_height = 0;
  int32_t cleared = 0;
  int32_t opened_with_tree = 0;
  int32_t menu_bar = 0;
  int32_t tree_state = 0;
  int32_t aux_mode = 0;
  int32_t menu_window = 0;
};

inline constexpr int32_t kMaxWindowRecords = 256;

// A hidden window kept for re-use by a later window of a like class.
struct ClassEntry {
  std::string name;
  platform::WindowId window = 0;
  int32_t menu_bar = 0;
};

struct WindowRecords {
  std::array<window_dc_rec, kMaxWindowRecords> records{};
  int32_t count = 0;  // records in use, packed at 0 .. count - 1
  int32_t current = 0;  // the record whose window is drawn into (the current DC)
  int32_t class_counter = 0;  // one number per class ever registered
  int32_t class_count = 0;    // classes registered now
  std::vector<ClassEntry> classes;
  bool keep_for_reuse = false;  // set around CloseWindow by form redrawing
  platform::WindowId closing = 0;
  bool open_close = false;  // read by the window procedure
  std::map<int32_t, platform::WindowId> task_windows;  // each task's minimised task window
  // The window tree being opened, set by form drawing around the opening.
  obj_rec* opening_tree = nullptr;
};
WindowRecords& window_records();

// The record index of a window (its window word 0), or -1.
int32_t window_record_index(platform::WindowId w);

// OpenWindow modes.
inline constexpr int32_t kModeNormal = 0, kModeAux = 1, kModeTask = 2, kModeTaskButton = 3, kModeNormal4 = 4;
inline constexpr int32_t kModeTransparent = 0x1000, kModeTopmost = 0x100000;
// Shown without taking the activation (the soft keyboard beside its field).
inline constexpr int32_t kModeNoActivate = 0x200000;

// Opens a platform window for the client area x, y, w, h in server
// coordinates (y upwards, y the bottom row); the window or 0 when 256 are open.
platform::WindowId OpenWindow(int32_t x, int32_t y, int32_t w, int32_t h, platform::WindowId parent,
                              int32_t mode, const char16_t* title, int32_t parent_id);
// 0, or -1 for a window without record and for the hidden server window.
int32_t CloseWindow(platform::WindowId window);

// Class registration: the server keeps only the names (a class name becomes
// the window's class on the screen). The number of classes registered.
int32_t add_window_class(const std::string& name);
int32_t remove_window_class(const std::string& name);
int32_t get_base_class_info();
// 0 when a later window of the same task is owned by this one; else 1.
int32_t is_last_owned_window(platform::WindowId window);
// Destroys the windows kept for re-use (display closing).
void destroy_class_windows();

}  // namespace qe
