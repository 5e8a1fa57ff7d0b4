// The window editors the designer starts, one per window, and the events
// they and the designer exchange.
#pragma once
#include <cstdint>
#include <string>

#include "library/events/events.h"

namespace qe::resed {

// Starts the window editor of `tree` (object -1: the whole window), or
// brings the running one to the front.
int editor_start(int tree, int object, const std::string& name);
// Probes the editor of `tree`: 1 when it had a slot (a dead one is freed).
int resed_close_editor(int tree);
// 1 when a running editor edits the window of this name.
int editor_is_open(const std::u16string& name);
// Sends an event with two values to every running window editor.
void editor_broadcast(int code, int value1, int value2);
// Event -57: answers of the window editors.
int resed_task_event_proc(Qe_event* event, intptr_t user, void* data, int32_t length);

}  // namespace qe::resed
