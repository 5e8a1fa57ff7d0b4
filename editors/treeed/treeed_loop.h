// The window editor's main loop, its close procedure and the end of the run.
#pragma once
#include "editors/treeed/treeed_state.h"

namespace qe::treeed {

void register_callbacks(Editor& ed);
[[noreturn]] void main_loop(Editor& ed);
// Reports (tree + 10000 discarded, + 20000 kept), frees and exits with 1.
[[noreturn]] void end_of_run(Editor& ed, int end_code);
// A window that cannot be edited: a message, then reported as discarded.
[[noreturn]] void end_unkept(Editor& ed, const char* message);

// The close question when changed; 0 goes on editing, else the end code.
int close_procedure(Editor& ed);
// The property dialog of an object (in single-object mode the close follows).
int property_dialog(Editor& ed, int object);
// The window's own properties; non-zero when they changed.
int window_dialog(Editor& ed);
// The edited window's object under the pointer, -1 when none.
int touched_object(const Editor& ed);

// Keep: the window goes back to the designer with its saved bits; -5.
int keep_window(Editor& ed);
// Discard: the backup replaces the window (kind 0); -6.
int discard_window(Editor& ed);

}  // namespace qe::treeed
