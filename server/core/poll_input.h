// The core's input poll: which pointer procedure reads the input now, hover
// between presses, and the main loop's input step.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// One input poll: supervision when due, the pointer procedure chosen from
// what waits, hover. Whether pointer or key input is to be handled.
bool poll_input();
// poll_input that keeps two object pointers of one tree valid across tree
// moves; *distance gets how many records lie between them.
bool poll_input_keep_objs(obj_rec** first, obj_rec** second, int32_t* distance);
// The main loop's input step: poll, then one pass of the window stack; true
// when input came.
int poll_input_step();

// Waits up to the double-click time after a press for the trail to be
// classified; true on a double click. The three button flags are given.
bool wait_double_click(int32_t x, int32_t y, int32_t* left, int32_t* right, int32_t* middle);
// The same for event procedures from (*x, *y): 1 on a double click, else 0;
// *x, *y get the pointer afterwards.
int32_t wait_pointer_release(int32_t* x, int32_t* y, int32_t flags);
// When the last double click was recognised.
uint32_t& last_double_click();

// Command 81. Out values are written into out[0..4].
int32_t mouse_info(int32_t flags, int32_t window, int32_t task, int32_t* out);

// Hooks the input step into the main loop and the pointer into the event writer.
void connect_pointer_input();

}  // namespace qe
