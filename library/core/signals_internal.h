// What the rest of the library needs of signals, waits and timers.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/message_port.h"

namespace qe {

// Message numbers of the original platform that waits tell apart.
inline constexpr uint32_t kWmTimer = 0x0113;
inline constexpr uint32_t kWmMouseMove = 0x0200;

// Sends signal `sig` as message 1025 to `pid`, without asking the thread table.
bool post_signal(pid_t pid, int32_t sig);

// Handles a message that a wait took and does not consume itself (window
// messages of the display layer). Default: dropped, as a thread message
// without a window is.
using MessageDispatcher = void (*)(const platform::Message& msg);
void set_message_dispatcher(MessageDispatcher dispatcher);

// Called when a watched descriptor (the display connection) is readable inside
// a wait: dispatches what arrived and returns true when a wait should end (any
// input but pointer motion).
using DisplayPump = bool (*)();
void set_display_pump(DisplayPump pump);

// Client timers: removes the first timer that has run out and returns its id,
// or -1. The event functions call it before they read the event queue.
int32_t timer_take_expired();

// Called with the id of a timer that is stopped, so its queued events go too.
void set_timer_stop_hook(void (*hook)(int32_t id));

// The per-connection state that qe_save_display_env saves with the display
// name: save() takes a copy, restore() makes it current again.
struct ConnectionStateHooks {
  std::shared_ptr<void> (*save)() = nullptr;
  void (*restore)(const void* saved) = nullptr;
};
void set_connection_state_hooks(const ConnectionStateHooks& hooks);

}  // namespace qe
