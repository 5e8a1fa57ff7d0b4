// Helpers of the object calls for filling the current request and reading its reply.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include "library/objects/objects.h"
#include "library/transport/command_args.h"
#include "library/transport/commands.h"
#include "library/transport/transport.h"

namespace qe::objects {

// The current request's argument area; empty when not connected.
[[nodiscard]] std::optional<ArgumentArea> current_area();

// _qe_set_fkt with every argument widened to intptr_t, as the transport takes them.
template <typename... Args>
int32_t send(int command, uint32_t count, Args... args) {
  return _qe_set_fkt(command, count, static_cast<intptr_t>(args)...);
}

// True for the two failure answers of the server.
[[nodiscard]] constexpr bool failed(int32_t answer) { return answer == -1 || answer == QE_FAILURE; }

// Copies n reply bytes from slot `slot` of `area` (as far as the area holds them).
size_t copy_reply(const ArgumentArea& area, uint32_t slot, void* out, size_t n);

// An 8-bit text inline from `slot`, cut to what `request_bytes` leaves behind
// the slots; its slot's server address, 0 when it does not fit at all.
int32_t put_narrow(ArgumentArea& area, uint32_t slot, const char* text, size_t request_bytes);

// Reply slot `slot` through an out-pointer that may be null.
void store_reply(int* out, const ArgumentArea& area, uint32_t slot);

// The own task entry's display state (2: its windows are to be raised first).
[[nodiscard]] int32_t own_display_state();

// While events are caught, the pending list events (class 4) of (current
// resource, tree, object) go into the local queue.
void pull_list_events(int tree, int object);

// Flushes the queue unless the task runs redirected.
void flush_unless_redirected();

// The client's pending element changes of an object (or of every object of a
// tree, object -1) are dropped before the object changes its kind or goes.
void drop_element_changes(int tree, int object);

}  // namespace qe::objects
