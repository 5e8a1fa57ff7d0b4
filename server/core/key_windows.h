// The window side of the key dispatch: which window a key belongs to (the
// focus window, the window under the pointer, the desktop while the task
// switcher is up), keys that no window takes, and the window keys (cycling
// through a task's windows, close, maximise, restore, minimise).
#pragma once
#include <cstdint>

namespace qe {

struct window_rec;

// 0 while the keyboard follows the pointer; 1 from the start unless state
// flag 33 is set.
int32_t& focus_window_switch();
// The tick count noted while the task switcher is on top; 0 none.
uint32_t& task_switcher_time();

// The window the next key belongs to (mode 2: the one showing the object
// `argument`); null none.
window_rec* key_window(int32_t mode, intptr_t argument);
// Reads a key that has no window (or only the bottom record): a function-key
// program may take it, else the desktop task gets it as a key event.
void key_without_window(bool bottom_record);
// The window keys. True when the key was one of them and is handled; *code
// is the event posted, -1 none.
bool window_key(window_rec& w, int32_t key, int32_t* code);

}  // namespace qe
