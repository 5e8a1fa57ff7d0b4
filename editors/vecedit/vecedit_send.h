// Sending the element list to the canvas: the canvas frame in front of the
// user's elements, the canvas view and the two rulers that follow it.
#pragma once
#include <vector>

#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

// Objects of the main window (tree 0).
constexpr int kRulerX = 167, kRulerY = 168;

// Flags of vecedit_send_elements.
constexpr int kSortAnimations = 6;     // in the low byte
constexpr int kKeepAnimations = 0x200;

// Builds the sent copy (frame, then the list) and sends it.
void vecedit_send_elements(vecedit_state& state, int flags);
inline void vecedit_send(vecedit_state& state) { vecedit_send_elements(state, 0x500); }
// Rebuilds the canvas frame and view.
void vecedit_layout_canvas(vecedit_state& state, int margin);
void vecedit_layout_rulers(vecedit_state& state);
// Gives each ruler its marker line, moved by the ruler's animation "CURSOR"
// along the ruler's axis.
void vecedit_ruler_cursors();
// Pointer position and buttons over the canvas, rulers following; nonzero
// when the pointer is over the canvas.
int vecedit_pointer_state(int* x, int* y, int* b1, int* b2, int* b3);

// What the pointer loops and the tests read of the last send.
struct SendState {
  std::vector<vector_element> frame;    // the canvas frame, marker last
  std::vector<vector_element> last;     // the last sent copy
  int frame_sent = 0;                   // frame elements in front of the list
  int skipped_animations = 0;           // leading animation elements left out
  bool dragging = false;                // a move or resize runs
  int group_edit = -1;                  // index inside the group being edited
  bool path_display = false;
  int no_sorting = 0;                   // raised while animation points are edited
  int ruler_x = -123456789, ruler_y = -123456789;
  bool inside = false;
};
SendState& send_state();

// The flags of every send while a test turns recording on, and a hook it
// may set to look at the state as the send begins.
struct SendRecord {
  std::vector<int> flags;
  void (*hook)(vecedit_state& state, int flags) = nullptr;
  bool on = false;
};
SendRecord& send_record();

// Orders the current figure's ANIMATE records (polygon-point runs first).
void vecedit_sort_animations(vecedit_state& state);

}  // namespace qe::vecedit
