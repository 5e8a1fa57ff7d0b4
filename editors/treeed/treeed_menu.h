// The canvas's context menu, opened by the right button's release.
#pragma once
#include <array>
#include <cstdint>

#include "editors/treeed/treeed_state.h"

namespace qe::treeed {

inline constexpr int kMenuEntries = 16;

// Which of the menu's entries are shown enabled, and whether it speaks of
// the marked group.
struct MenuState {
  bool group = false;
  std::array<bool, kMenuEntries> enabled{};
};

// The enable rules: marked objects, the object under the pointer (-1 none
// or the window; its type), the clipboard's object count, the undo depth.
MenuState menu_state(int marked, int object, int object_type, int clipboard_objects, int undo_entries);

// Shows the menu at the pointer and runs the chosen entry; 0 goes on
// editing, else the end code.
int context_menu(Editor& ed, const Qe_event& ev);

}  // namespace qe::treeed
