// Stand-ins for what later parts of the server (and of the library) provide.
// Each keeps the name and contract of the function it stands for.
#pragma once
#include <cstdint>
#include <string>

#include "library/transport/api_area.h"

namespace qe {

// User directory: USER_PATH, else $XDG_CONFIG_HOME/sarvint9 (~/.config/sarvint9).
std::string user_directory();

// Start-up steps of other subsystems.
void change_language(int32_t language);

// A running server's text-output window, shown on a second start with "-debug".
void show_server_window(char* area);
// "-l=" given to a second server: the language goes to the running one.
void forward_language_option(int argc, char** argv);

// Admission: whether command 14's window belongs to the task of the stack's
// current window, and whether a window of the stack shows the resource of a
// pending command 41.
bool form_redraw_window_of_current_task(int32_t task);
bool resource_shown(task_module* m);

}  // namespace qe
