// What the redraw layer shares with object drawing while an area of a window
// is drawn again object by object.
#pragma once
#include <cstdint>
#include <vector>

#include "server/objects/lookup.h"

namespace qe {

struct obj_rec;

struct RedrawState {
  // Set while an area of a window is redrawn object by object; the drawers
  // then keep to refresh_area (screen coordinates).
  int32_t window_refresh_active = 0;
  QeRect refresh_area{};
  // 1 while objects are redrawn into an off-screen copy for a refresh.
  int32_t offscreen_marker = 0;
  // The rectangle a redraw after a change is limited to (screen coordinates),
  // on while refresh_rect_on is 1.
  QeRect refresh_rect{};
  int32_t refresh_rect_on = 0;
  // Nesting of redraw_below: one level deeper through register pages.
  int32_t below_nesting = 0;
  // Set by redraw_obj for its duration.
  int32_t redraw_in_progress = 0;
  // The visible pieces a whole redraw drew, screen coordinates.
  std::vector<QeRect> refresh_list;
  // Set while a whole form is drawn.
  int32_t form_draw_active = 0;
  // The object that was under the pointer when the hover look was last
  // tracked (written only by object drawing).
  obj_rec* hover_redraw_object = nullptr;
};
RedrawState& redraw_state();

// Puts a value back on every way out.
template <typename T>
struct KeepValue {
  T& slot;
  T old;
  KeepValue(T& s, T now) : slot(s), old(s) { slot = now; }
  ~KeepValue() { slot = old; }
  KeepValue(const KeepValue&) = delete;
  KeepValue& operator=(const KeepValue&) = delete;
};

// Sets a state flag for the lifetime of the guard and puts the old value back.
struct KeepFlag {
  int flag;
  int32_t old;
  KeepFlag(int f, bool on);
  ~KeepFlag();
  KeepFlag(const KeepFlag&) = delete;
  KeepFlag& operator=(const KeepFlag&) = delete;
};

}  // namespace qe
