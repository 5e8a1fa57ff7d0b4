// The paths of one window-stack pass that route pointer input: dispatch,
// pointer, window, focus and frame. window_stack_op starts the pass, picks the
// path by its mode and posts what the path leaves in the pass.
#pragma once
#include <cstdint>

namespace qe {

struct window_rec;
struct obj_rec;

// What a pass carries from its start through its path to the posting.
struct StackPass {
  int32_t mode = 0;
  intptr_t argument = 0;
  int32_t index = -1;          // the window the press or action is for, -1 none
  int32_t code = -1;           // the event code produced, -1 none
  int32_t dest_name = -1;      // set by scroll arrows: the active object's number
  int32_t start_button = 0;    // the button code when the pass began
  int32_t switched_task = -1;  // the served task before the path switched it, -1 unchanged
  bool done = false;           // the path ended the call: nothing to post
};

// Step 4: input waits? Checks the served task's life, then runs the key path
// (typing is a later step: keys are left queued) or the pointer path.
void stack_dispatch_path(StackPass& pass);
// Step 5 for the pointer state just pumped: finds the window of the press,
// applies the modal, pop-up and top-of-task rules and hands the press to
// the window's frame and objects.
void stack_pointer_path(StackPass& pass);
// Step 6 (modes 1 and 5): raises the window and, with a button down, goes on
// as a press on it.
void stack_window_path(StackPass& pass);
// Step 7: the window keeps a usable active input object.
void stack_focus_maintenance(window_rec& w);
// Step 9 (modes 10, 11, 12): frame actions -9, -21, -10.
void stack_frame_path(StackPass& pass);

// -1 when no window lies under the screen point (server coordinates), the
// index of the record showing it (from the top down to 1), else 0.
int32_t window_index_at_point(int32_t x, int32_t y);
// 1 when (x, y) lies on the sizing ring of a sizeable window.
int32_t hit_window_frame(const window_rec* w, int32_t x, int32_t y);

}  // namespace qe
