// Small window operations the event handling and the core share: the stack
// kept in the display's stacking order, guarded moves and the service of
// client requests from inside the server's own nested event pumps.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/display.h"

namespace qe {

struct window_rec;

// The index of the window's drawing record among the records below the top
// one; the top record's index when not found there; 0 with fewer than two.
int32_t window_dc_index(platform::WindowId window);

// Orders two stack records by their place in the display's stacking order
// (`rank`, bottom first, 0 for windows not found): -1, 0 or 1.
int32_t compare_z_order(int32_t rank_a, int32_t rank_b);
// Sorts the stack above the hidden server window so that the bottom-most
// window comes first and the topmost last; records of windows the display
// does not list go to the bottom.
void sort_windows_by_z_order();

// Moves and sizes a window's client area (screen coordinates); the display's
// answer, or 0 without moving when two moves are already nested.
int32_t move_window_guarded(platform::WindowId window, int32_t x, int32_t y, int32_t w, int32_t h,
                            bool repaint);
// Held while a move runs: moves started meanwhile count as nested.
class MoveNesting {
 public:
  MoveNesting();
  ~MoveNesting();
  MoveNesting(const MoveNesting&) = delete;
  MoveNesting& operator=(const MoveNesting&) = delete;
  static int32_t depth();
};

// Makes the platform draw the window's frame again (the menu bar with it).
void redraw_window_frame(platform::WindowId window);
// Whether menus are drawn flat: the design's flat-menu option on a display
// of more than 15 bits per pixel; 0 otherwise.
int32_t flat_menus_active();
// A window lost the focus to `gaining` (0: none of ours): a popup of the
// stack for it closes with -8 to its task, or a modal or popup window
// directly above takes the focus back. Nothing while a popup keeps the
// capture.
void check_popup_focus(platform::WindowId losing, platform::WindowId gaining);

// Serves one pending client request now, from inside a nested event pump:
// nothing on re-entry (state flag 25), while requests are blocked (state
// flag 7) or an event procedure runs, and at most 5 times per guarded pump.
// 1 when a request ran, else 0.
int32_t serve_requests_now();
// Held around a nested event pump: the requests served inside it are
// counted from 0.
class GuardedPump {
 public:
  GuardedPump();
  ~GuardedPump();
  GuardedPump(const GuardedPump&) = delete;
  GuardedPump& operator=(const GuardedPump&) = delete;

 private:
  bool outer_active_;
  int32_t outer_count_;
};
// How one request is taken and run (the request loop's own by default;
// tests put a counter in). Answers whether one ran.
std::function<bool()>& serve_one_request();

}  // namespace qe
