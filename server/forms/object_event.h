// The one entry through which pointer presses and keys reach a window's
// objects: the object under the press is chosen, takes the focus and gets
// the press through the event procedure of its type. Also the small
// operations the procedures share (pointer and side-button reports, the edit
// fields' context menu, the register tab hit test, object re-lookup).
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;
struct window_rec;

// Key codes of the pointer buttons.
inline constexpr int32_t kKeyMouseLeft = 0x8000FE;
inline constexpr int32_t kKeyMouseMiddle = 0x8000FD;
inline constexpr int32_t kKeyMouseRight = 0x8000FC;
inline constexpr int32_t kKeyTouch = 0x8000FB;

// Server state flags used by the press handling.
inline constexpr int kFlagExactTargets = 271;
inline constexpr int kFlagPressReported = 292;
inline constexpr int kFlagLongPress = 250;
inline constexpr int kFlagGestureRunning = 270;
inline constexpr int kFlagButtonPress = 137;
inline constexpr int kFlagPressedWaiting = 248;
inline constexpr int kFlagZoomRedraw = 269;

// What a dispatch keeps beside its arguments; some of it outlives the call.
struct DispatchState {
  obj_rec* current_event_object = nullptr;
  obj_rec* capture_object = nullptr;
  int32_t editing_mode = 0;
  bool editing_suspended = false;  // the window stack suspends editing modes
  int32_t clicked = 0;
  int32_t redraw_once = 0;          // editing mode 3 closed the task's top window
  int32_t current_key = 0;
  int32_t marked_number = -1;       // object number last noted for -22
  int32_t long_press_object = -1;   // the object that got the long press
  int32_t double_click = 0;
  bool simulated_press = false;     // a press made up at an object's position
  bool button_still_held = false;
  int32_t edit_redraw = 0;          // how edit fields are redrawn now (0, 1, 2)
  bool touch_line_hit = false;
  bool marked_now = false;          // the marking of this press marked an object
};
DispatchState& dispatch_state();

// Where a drop of an editing mode went: the destination values the caller
// posts the dispatch's result with (-1 none).
struct DropDestination {
  int32_t task = -1, rsc = -1, tree = -1, name = -1, h = -1;
};
DropDestination& drop_destination();
// Hands the destination of the last dispatch over and forgets it.
DropDestination take_drop_destination();

// The press or key at (x, y) (screen) on the window of `tree`; the event
// code to report: an object number, -17, -20, -22, -33, -34 or -1.
int32_t ObjectEventProc(obj_rec* tree, int32_t x, int32_t y, int32_t key);

// Reports a press (1) or release (0) of an object that asks for them.
void post_pointer_event(obj_rec* object, int32_t pressed);
// Middle and right buttons: 0 not handled, 1 press and release reported,
// 99 a drag began in editing mode 1. *object is looked up again after the
// wait for the release; null when its window went meanwhile.
int32_t post_side_button_events(obj_rec** object);

// The bound of an event procedure's wait for a held button: the wait ends
// when the object's window goes or press_wait_cap_ms have passed, so that a
// release that never comes holds no client for good. Made as the wait
// begins, with the object watched (null: only the time).
class PressWatch {
 public:
  explicit PressWatch(obj_rec* object);
  // After each turn of the wait: makes the wait's resource current again and
  // finds the object again by number into *object (null once its window has
  // gone). False when the wait is over.
  bool lasts(obj_rec** object);

 private:
  int32_t resource_ = -1;
  int32_t tree_ = -1, number_ = -1;
  bool watched_ = false, end_record_ = false;
  uint32_t start_ = 0;
};

// The context menu of an edit field.
void edit_context_menu(obj_rec* object);
// The part of a register at (x, y): a tab id, -2 scroll areas, -8 the close
// button, -17 or -1 the page, -1 elsewhere.
int32_t object_area_at(obj_rec* reg, int32_t x, int32_t y);
// Looks the object up again by number after a nested call; 1 when it was
// found and any of the pointers changed.
int32_t refresh_obj_ptrs(int32_t resource, int32_t tree, int32_t object, window_rec** w, obj_rec** head,
                         obj_rec** obj);
int32_t count_marked_objs(obj_rec* tree);
int32_t count_marked_lines(obj_rec* line);

// The record a button is drawn from.
struct text_style {
  int32_t colour, label_colour;
  const void* image;
  const char16_t* text;
  int32_t repeat_ms;
  uint32_t handle, attr;
  int32_t mode;
  int32_t state;
};
text_style get_text_style(int32_t colour, int32_t label_colour, const void* image, const char16_t* text,
                          int32_t repeat_ms, uint32_t handle, uint32_t attr, int32_t mode, int32_t state);

}  // namespace qe
