// Main menus and their items: the menu's name, text and handling, and its
// items held in a working table until OK re-creates them in the window.
#pragma once
#include "editors/treeed/dialogs/menu_items.h"

namespace qe::treeed {

inline constexpr int kMenuDialogTree = 13;
inline constexpr int kMenuItemDialogTree = 20;

// Non-zero when OK changed something (bit 0x1).
int treeed_menu_dialog(int tree, int object);
// Edits entry `index` of the working table (a new one when `calling_event`
// is 166); 1 for OK, 0 for Cancel.
int treeed_menu_item_dialog(MenuTable& items, int count, int index, const MenuTable& opening, int opening_count,
                            int calling_event);

}  // namespace qe::treeed
