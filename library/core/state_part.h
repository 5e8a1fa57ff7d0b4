// One part of the library's per-process connection state: a display
// environment (qe_save_display_env) carries a copy of every part, so that a
// process registered with two displays can switch between them.
#pragma once
#include <memory>

namespace qe {

struct StatePart {
  // A copy of the part as it is now.
  std::shared_ptr<void> (*save)() = nullptr;
  // Makes a copy that save() took current again.
  void (*restore)(const void* saved) = nullptr;
  // Puts the part of no connection in place without closing or releasing
  // anything: a saved copy still names it.
  void (*fresh)() = nullptr;
};

// The parts kept outside the connection code: the attached area, the
// request transport, the display mutex, the local event queue, the current
// resource (the protocol's is trace::state_part).
StatePart api_state_part();
StatePart client_state_part();
StatePart sem_state_part();
StatePart event_state_part();
StatePart rsc_state_part();

// The usual part: a copyable state object reached through `get`.
template <typename State, State& (*get)()>
StatePart copied_state_part() {
  return {[]() -> std::shared_ptr<void> { return std::make_shared<State>(get()); },
          [](const void* saved) { get() = *static_cast<const State*>(saved); },
          [] { get() = State{}; }};
}

}  // namespace qe
