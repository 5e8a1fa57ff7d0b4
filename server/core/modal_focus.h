// The focus goes back to the topmost modal window.
#pragma once

namespace qe {

// Gives the focus back to the topmost modal window: its task hears -80, the
// window is activated and redrawn, and the noted exclusive window is
// forgotten (state flags 8 and 12 cleared). Nothing while it runs already,
// or while flag 15 is set with an exclusive window noted.
void refocus_modal_window();

}  // namespace qe
