// The window stack's central input operation: one call takes the next input
// (or a window given by its caller), finds the window and object it belongs
// to and posts what came of it to the owning task. This header holds the
// frame every path works in; the paths themselves live beside it.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct window_rec;

// Modes of window_stack_op.
inline constexpr int32_t kStackDispatch = 0;    // main loop: the next input
inline constexpr int32_t kStackRaise = 1;       // a window index: raise, then a press on it
inline constexpr int32_t kStackInjectKey = 2;   // an object record: its injected key
inline constexpr int32_t kStackClose = 4;       // a window index: close once the buttons are up
inline constexpr int32_t kStackRaiseAny = 5;    // as 1 without the tree check
inline constexpr int32_t kStackMaximize = 10;   // a window index: frame action -9
inline constexpr int32_t kStackMove = 11;       // frame action -21
inline constexpr int32_t kStackResize = 12;     // frame action -10

// What one call has found so far; the paths fill it, the posting step reads it.
struct StackOp {
  int32_t mode = 0;
  intptr_t argument = 0;
  int32_t index = -1;          // the window's stack index, -1 none
  int32_t code = -1;           // the event produced, -1 none
  int32_t start_button = 0;    // the pointer's button code when the call began
  int32_t served_task = -1;    // the task served when the call began
  bool task_switched = false;  // a path made the window's task current
  // Destination and position fields of the event; -1 unset.
  int32_t dest = -1, dest_rsc = -1, dest_tree = -1, dest_name = -1;
  int32_t dest_pos = -1, source_pos = -1, doubleclick = -1;
  const obj_rec* list = nullptr;  // an object event of a list: its line becomes the event position
  bool redraw_flagged = false;    // the rendering asked for a redraw during the dispatch
};

// What a path leaves to the frame: post op.code, or end the call as it is.
enum class PathEnd : uint8_t { Post, Done };

// Steps of the paths (dispatch, pointer, window, focus, key and frame).
// Each answers how the call goes on; op.code carries the event.
PathEnd stack_dispatch_path(StackOp& op);  // modes 0 and 2
PathEnd stack_window_path(StackOp& op);    // modes 1 and 5
PathEnd stack_frame_path(StackOp& op);     // modes 10, 11 and 12

// The tree number events of the window carry.
int32_t event_tree_of(const window_rec& w);
// Step 10: posts what the paths left in op to the task of window op.index,
// by the rules for held objects, icons and frame codes.
void stack_post(StackOp& op);
// Posts op.code for `w` as step 10 does once it has decided to post.
void post_window_code(const StackOp& op, const window_rec& w);

// The event code produced or handled, -1 none; 0 for an empty stack.
int32_t window_stack_op(int32_t mode, intptr_t argument);
// Told of every call as it begins (the protocol's and tests' view); null none.
using StackOpObserver = void (*)(int32_t mode, intptr_t argument);
StackOpObserver& window_stack_op_observer();

// Calls of window_stack_op running now (nested calls count).
int32_t window_stack_depth();
// The index of the window raised last, clamped to the stack by each call.
int32_t& last_raised_window();

}  // namespace qe
