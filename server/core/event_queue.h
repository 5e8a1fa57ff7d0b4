// The one writer of task event queues: post_task_event appends a raw_event to
// a task's event fifo in "qeapi", merges, coalesces, guards against overflow,
// mirrors to "QeEvents" and wakes the task. Also the routines that feed keys,
// texts and list selections back into the server's own input.
#pragma once
#include <cstdint>
#include <string>

namespace qe {

// The position pairs that event producers set before they post, and the
// event resource (latched on first use, reset to -1 by the window stack).
struct EventPosition {
  int32_t x1 = -1, y1 = -1;  // current event position pair
  int32_t x2 = -1, y2 = -1;  // second pair; -1, -1 = unset
  int32_t resource = -1;     // -1 = not chosen
  // What a list's event reports: its line (-1 none) and the double-click
  // word (line | bit 31 after a double click, else 0).
  int32_t line = -1;
  int32_t doubleclick = 0;
};
EventPosition& event_position();

// Pointer buttons held, as the input layer reports them.
inline constexpr uint32_t kButtonLeft = 1;
inline constexpr uint32_t kButtonMiddle = 2;
inline constexpr uint32_t kButtonRight = 4;

// The target of a committed text: the window's task and tree and its active input object.
struct TextInputTarget {
  int32_t task = -1;
  int32_t tree = -1;
  int32_t resource = -1;
  int32_t object = -1;       // the active input object's number
  int32_t object_type = -1;  // 6 = list
  bool window_takes_text = false;  // the window record has handle 0x4000000
  bool object_takes_text = false;  // the input object has handle 0x4000000
  int32_t edit_position = 0;       // the input object's v_pos
  int32_t list_position = 0;       // a list: memory position of its current line
  int32_t list_line = 0;           // a list: its current line
};

// An object that reports a selection with event -95.
struct ListSelectSource {
  int32_t type = -1;    // 6 list, 21 graphic box; anything else posts nothing
  int32_t tree = -1;    // the tree of the object's window
  int32_t number = -1;  // the object's number
  int32_t zoom = 0;     // the run-time word the object model keeps as its zoom factor
  int32_t x = 0, y = 0, w = 0, h = 0;  // graphic box: the element rectangle
};

// What the writer reads of the parts that own flags, pointer, windows and
// objects. A null entry answers as a server without that part: flags clear,
// pointer at 0,0 with no button held, mouse procedure, no windows (-1), no
// objects, no gesture, no held object; waits go to wait_for_event.
struct EventSources {
  int (*state_flag)(int n, int op) = nullptr;  // op 1 set, 0 clear, 5 test
  void (*pointer)(int32_t* x, int32_t* y) = nullptr;
  uint32_t (*buttons)() = nullptr;
  int32_t (*pointer_mode)() = nullptr;         // 0 third procedure, 1 mouse, 2 touch
  uint32_t (*modifiers)() = nullptr;           // QE_ALT | QE_CTRL | QE_SHIFT held
  bool (*long_press)() = nullptr;              // the gesture classifier reports 5
  bool (*object_held)() = nullptr;             // an object is held pressed (auto-repeat)
  int32_t (*long_press_object)() = nullptr;    // the object number kept with flag 250
  int32_t (*current_resource)() = nullptr;
  int32_t (*last_input_code)() = nullptr;
  const char* (*icon_slot_name)(int32_t slot) = nullptr;
  int32_t (*focus_window)() = nullptr;         // handle, -1 none
  int32_t (*window_at_pointer)() = nullptr;    // handle under the pointer (-99 rule applied), -1
  int32_t (*top_window)() = nullptr;           // handle of the topmost record, -1
  void (*drawing_origin)(int32_t* x, int32_t* y) = nullptr;
  // The task's window origin, refreshed from its topmost window with an area record.
  void (*task_window_origin)(int32_t task, int32_t* x, int32_t* y) = nullptr;
  bool (*task_has_modal_window)(int32_t task) = nullptr;
  void (*refocus_modal_window)() = nullptr;
  void (*pump_pointer)() = nullptr;            // one pass of the current pointer procedure
  void (*wait)(int32_t n) = nullptr;
  // Commands 15 and 139 and text input.
  int32_t (*object_type)(int32_t tree, int32_t object) = nullptr;  // -1: no such object
  int32_t (*window_stack_input)(int32_t tree, int32_t object) = nullptr;  // window_stack_op mode 2
  void (*handle_special_key)(int32_t key) = nullptr;  // null: into the input fifo
  bool (*text_input_target)(int32_t window, TextInputTarget* out) = nullptr;  // -1 = focus window
  int32_t (*active_input_window)() = nullptr;  // -1 none
  int32_t (*object_window)(int32_t tree, int32_t object) = nullptr;  // the object's window on the stack, -1 none
};
EventSources& event_sources();

// Queues an event for `task` (-1: the task being served). 0 dropped (or code
// -1), -1 queue full, else the entries queued after the write (the merged
// entry's index for a merge).
int32_t post_task_event(int32_t task, int32_t tree, int32_t code, int32_t key, int32_t dest, int32_t dest_rsc,
                        int32_t dest_tree, int32_t dest_name, int32_t dest_pos, int32_t source_pos,
                        int32_t doubleclick);

// Pushes {code, pointer x, pointer y} back to the head of the input fifo.
void unget_input_record(int32_t code);
// Posts a committed text to the task of `window` (-1: the focus window); 1 posted, 0 not.
int32_t post_text_input(const char16_t* text, int32_t window);
// The text kept for the client to fetch (command 91 with tree 0x8000ff).
const std::u16string& kept_input_text();
// Hands the kept text over and forgets it.
std::u16string take_kept_input_text();
// Event -95 for a list or graphic box.
void post_list_select_event(const ListSelectSource& obj);

// The two command handlers' work; -1 when the object does not exist.
int32_t unget_etext_event(int32_t tree, int32_t object, int32_t key);
int32_t unget_keys(int32_t tree, int32_t object, const int32_t* keys, int32_t count);
// True while a key handed back by unget_etext_event runs through the key
// path: that run is for its one key only.
bool handed_back_key_running();

}  // namespace qe
