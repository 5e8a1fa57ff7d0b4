// The canvas click, the pointer without event and the context menu.
#pragma once
#include "editors/vecedit/vecedit_model.h"
#include "library/events/events.h"

namespace qe::vecedit {

// The four configurable entries of the context menu (tree 12).
constexpr int kEntryA = 652, kEntryB = 238, kEntryC = 651, kEntryD = 202;

struct MenuEntryState {
  int text = 0;  // pool text
  int icon = 0;  // pool icon, a built-in icon (0x8000 on), 0 none
  bool on = false;
};
struct ContextMenu {
  MenuEntryState entries[4];  // A, B, C, D
  int hit = -1;               // the element under the pointer
  int member = -1;            // a member of the current group under the pointer
  bool element_mode = false;
};
// Configures the entries for the pointer at (x, y) without opening the menu.
ContextMenu configure_context_menu(vecedit_state& state, int x, int y);
void run_menu_entry(vecedit_state& state, const ContextMenu& menu, int entry, int x, int y);

// The event the main loop is handling.
Qe_event& vecedit_current_event();
// The drawing tool the next canvas press draws with (0: none).
int& loop_tool();
// A figure was created in this pass of the main loop.
bool& figure_created();
// 1 when the canvas event goes on to the dispatch, 21 a new figure, else -1.
int vecedit_click(vecedit_state& state);

}  // namespace qe::vecedit
