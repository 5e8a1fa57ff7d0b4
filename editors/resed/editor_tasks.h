// The window editors the designer starts, one per window, and the events
// they and the designer exchange.
#pragma once
#include <cstdint>
#include <string>

#include "library/events/events.h"

namespace qe::resed {

// Event values of the exchange with the window editors.
inline constexpr int kObjectsChanged = 9999;     // an editor changed the object set
inline constexpr int kEditorEnded = 10000;       // + tree: ended without keeping changes
inline constexpr int kEditorKept = 20000;        // + tree: ended, its changes are in the resource
inline constexpr int kFullRebuild = 19999;       // the list's code that forces full reading
inline constexpr int kEditorToFront = 30000;     // the liveness probe
inline constexpr int kEditorHandBack = 30002;    // hand the work back and end
inline constexpr int kPoolsChanged = 30003;      // to every editor
inline constexpr int kScreenSize = 30007;        // + width, height to every editor
inline constexpr int kEditorSync = 50000;
inline constexpr int kNoFreeSlotDialog = 1;

// Starts the window editor of `tree` (object -1: the whole window), or
// brings the running one to the front. 1 when an editor was started.
int editor_start(int tree, int object, const std::string& name);
// The command line the editor of `tree` is started with.
std::string editor_command(int tree, int object, int kind);
// Probes the editor of `tree`: 1 when it had a slot (a dead one is freed).
int resed_close_editor(int tree);
// 1 when a running editor edits the window of this name.
int editor_is_open(const std::u16string& name);
// Sends an event with two values to every running window editor.
void editor_broadcast(int code, int value1, int value2);
// Event -57: answers of the window editors.
int resed_task_event_proc(Qe_event* event, intptr_t user, void* data, int32_t length);
// The code the callback gives a -57 event, without acting on it: -1 consumed,
// -8 to close, the value of a message from the server, -57 otherwise.
int task_message_code(const Qe_event& event);

}  // namespace qe::resed
