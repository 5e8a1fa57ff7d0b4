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

// The usual part: a copyable state object reached through `get`.
template <typename State, State& (*get)()>
StatePart copied_state_part() {
  return {[]() -> std::shared_ptr<void> { return std::make_shared<State>(get()); },
          [](const void* saved) { get() = *static_cast<const State*>(saved); },
          [] { get() = State{}; }};
}

}  // namespace qe
