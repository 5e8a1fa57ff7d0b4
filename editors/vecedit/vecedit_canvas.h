// The canvas under the pointer: hit tests, hovering with its cursors, the
// click handling, the move, resize and draw loops, the context menu, and the
// small displays and number fields that follow the pointer.
#pragma once
#include <cstdint>

#include "editors/vecedit/vecedit_model.h"
#include "library/events/events.h"

namespace qe::vecedit {

// Cursors of the touched handle.
enum TouchedCursor : int {
  kCursorMove, kCursorCentre, kCursorDrag, kCursorVertical, kCursorHorizontal, kCursorDiagonalA,
  kCursorDiagonalB, kCursorCorner
};

// Objects of tree 0.
constexpr int kPositionLabel = 30, kSizeLabel = 80, kPositionText = 196, kSizeText = 49;

struct GroupEdit {
  bool on = false;
  int index = -1;
};
GroupEdit& group_edit();

// A right click a loop saw (handled by the main loop as a right press).
bool& right_click_pending();

// An event a loop read but did not handle, for the main loop's next pass.
void defer_event(int e, const Qe_event& ev);
bool take_deferred_event(int* e, Qe_event* ev);

// The touched values of the last hit test.
struct Touched {
  int id = -1, x = 0, y = 0, point = 0, idx = -1, idy = -1, angle = 0;
};
Touched read_touched();

int vecedit_hit_test(vecedit_state& state, int x, int y, int mode);
int vecedit_hover(vecedit_state& state, int x, int y, int snap);
// The cursor for a handle at an angle (1/1000 degree); -1 in the test mode.
int touched_cursor_for(int handle, int angle);
int vecedit_touched_cursor(int* idx, int* idy, int* a, int* b);

// The main loop's pass without event over the canvas.
void vecedit_pointer_idle(vecedit_state& state, int x, int y, int b1, int b3, int doubleclick);
void vecedit_move_loop(vecedit_state& state, int x, int y, int field, int* right_click);
void vecedit_resize_loop(vecedit_state& state, int x, int y, int field, int* right_click);
int vecedit_draw_loop(vecedit_state& state, int tool, int x, int y, int* end_x, int* end_y);
void vecedit_context_menu(vecedit_state& state, int x, int y);

void vecedit_insert_point(vecedit_state& state);
void vecedit_toggle_curve_point(vecedit_state& state);
void vecedit_show_position(int x1, int y1, int x2, int y2);
// The texts vecedit_show_position writes ("" when it leaves one alone).
void position_texts(int x1, int y1, int x2, int y2, char* position, char* size);
void vecedit_position_display(int on);
void vecedit_enable_commands(vecedit_state& state);
void vecedit_set_centered(int tree, int object, int value);
int vecedit_angle(int x1, int y1, int x2, int y2);
int vecedit_figure_rotate(vecedit_state& state, int index);
int vecedit_group_scale(vecedit_state& state, int index, double* sx, double* sy);

// Snapshots of the list.
struct Snapshot {
  vector_element* elements = nullptr;
  int32_t count = 0;
  long size = 0;
};
Snapshot snapshot_take(const vecedit_state& state);
void snapshot_restore(vecedit_state& state, const Snapshot& snapshot);
bool snapshot_differs(const vecedit_state& state, const Snapshot& snapshot);
void snapshot_free(Snapshot& snapshot);

}  // namespace qe::vecedit
