// Keys a client hands back for one of its objects (qe_unget_keys,
// qe_unget_etext_event) run through the window stack's key path for that
// object's window, so the object applies them as if they were typed.
#pragma once

namespace qe {

struct EventSources;

// Fills the event writer's window-stack input and active input window.
void connect_key_injection(EventSources& sources);

}  // namespace qe
