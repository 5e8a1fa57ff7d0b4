// Plain stand-in until the error dialogs exist.
#include "library/events/standin_events.h"

namespace qe {

bool dialog_language_change_pending() { return false; }

}  // namespace qe
