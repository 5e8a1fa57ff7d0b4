// The current drawing target: a window's canvas, a shadow bitmap that is
// copied to the window in one step, or a software surface of the raster
// engine. Server points (x, y upwards) land at DC (x - origin_x, origin_y - y).
#pragma once
#include <cstdint>
#include <memory>

#include "platform/display.h"
#include "platform/gfx.h"

namespace qe {

struct shadow_display_entry;
struct display_rec;
struct obj_rec;

struct ShadowBitmap {
  std::unique_ptr<platform::Surface> surface;
  std::unique_ptr<platform::Canvas> canvas;
  int32_t rect[4] = {};  // server x, y, w, h
  int32_t saved_origin_x = 0, saved_origin_y = 0;
  bool dib = false;  // a 32-bit bitmap whose rows are reached directly
  bool layered = false;  // the whole window's content, handed to the layered update at the end
};

struct DrawTargets {
  int32_t origin_x = 0, origin_y = 0;
  platform::Canvas* paint_dc = nullptr;  // while a paint is served
  int32_t stack_index = -1;              // window stack index of the window drawn, -1 none
  int32_t suspended = 0;                 // 1: windows are not selected again
  ShadowBitmap* shadow = nullptr;        // the active shadow bitmap
};
DrawTargets& draw_targets();

// What begin_shadow_drawing hands out: the shadow display when one was made,
// else the shadow bitmap.
struct shadow_handle {
  shadow_display_entry* display = nullptr;
  ShadowBitmap* bitmap = nullptr;
};

inline constexpr int32_t kShadowAsDisplay = 0x2000000;
inline constexpr int32_t kShadowRowTable = 0x4000000;
inline constexpr uint32_t kShadowDibItself = 0x80000000u;
// The second area that asks for a row table.
extern const int32_t kRowTableMarker[4];

// Makes the window current (null: the hidden server window): 1, 0 when
// nothing was done, -1 for no live window or the hidden server window.
int32_t select_window_dc(platform::WindowId window);
// Points the drawing target at the window that is current now, after the
// current record changed without a selection (a window was closed).
void follow_current_window();
// Opens a window and, unless it is a task button (mode 3), draws into it next.
platform::WindowId open_window_and_select(int32_t x, int32_t y, int32_t w, int32_t h, int32_t x_again,
                                          platform::WindowId parent, int32_t mode, const char16_t* title,
                                          int32_t parent_id);
// Makes the window that shows the tree current, its whole client area the
// clip: the window, 0 when nothing may be selected now (suspended, painting,
// a shadow bitmap), -1 when no window shows the tree.
int32_t select_object_window(const obj_rec* tree);
// The same for a window of the stack named by its id.
int32_t select_object_window_id(int32_t window);
// 1 while drawing goes into a shadow bitmap.
int32_t drawing_to_shadow();

// Starts drawing the area {x, y, w, h} off-screen; null for an empty area or
// no window to draw for.
shadow_handle* begin_shadow_drawing(const int32_t* area, const int32_t* second, int32_t flags);
// Ends off-screen drawing; `value` for a null handle.
int32_t end_shadow_drawing(int32_t value, shadow_handle* handle);
// Copies the shadow bitmap to the window: the rectangle given, the shadow
// rectangle (partial without one) or all of it. 1, 0 without a shadow.
int32_t copy_shadow_to_window(int32_t partial, const int32_t* rect);
// A shadow bitmap set aside while a client request runs in the middle of
// off-screen drawing.
struct parked_target {
  ShadowBitmap* bitmap = nullptr;
  int32_t origin_x = 0, origin_y = 0;
};
// With a shadow bitmap active and no record: parks it and draws into the
// window again; the record. With a record and no shadow active: the parked
// bitmap becomes the target again and the record is freed; null. Else null.
parked_target* swap_shadow_target(parked_target* parked);

// Blends the shadow bitmap's rectangle onto the window with transparency t
// (0 opaque, 255 invisible). 1, 0 when nothing was blended.
int32_t alpha_blend_window(const int32_t* rect, int32_t transparency);

// Blends w x h pixels from (sx, sy) of a 32-bit display with straight alpha
// onto the current DC with their bottom-left pixel at server (x, y).
void alpha_blend_displays(const display_rec* d, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t w,
                          int32_t h);

// Points the raster engine's window output at the current canvas and origin;
// whoever switches either by hand calls it afterwards.
void sync_screen_target();

}  // namespace qe
