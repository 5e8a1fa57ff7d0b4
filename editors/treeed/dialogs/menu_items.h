// The items of a main menu as the menu dialog holds them while it runs: one
// entry per item index, the lines of the item list and the table's edits.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/objects/object_desc.h"

namespace qe::treeed {

inline constexpr int kMaxMenuItems = 100;
inline constexpr size_t kMaxItemLine = 511;

struct menu_item_entry {
  std::u16string text;   // none for a separator
  std::string name;
  int32_t object = -1;   // -1 for a new item
  int32_t position = 0;
  uint32_t handle = 0;   // 0x1 selectable, 0x8 signal
  uint32_t attr = 0;     // 0x100 hidden, 0x200000 text from the pool, 0x1000000 separator
  uint32_t state = 0;    // 0x2 checked
  int32_t text_entry = -1, icon_entry = -1;
  bool present = false;
};
using MenuTable = std::vector<menu_item_entry>;

inline constexpr uint32_t kItemHidden = 0x100, kItemPoolText = 0x200000, kItemSeparator = 0x1000000;

// An entry from an item's record; text, name and pool texts are the caller's.
menu_item_entry entry_of_item(const Object& o);
// The items of the menu at `menu_position` by their positions; the count is
// the highest position + 1, cut at kMaxMenuItems.
MenuTable collect_menu_items(const std::vector<Object>& records, int menu_position);
// One line of the item list, cut at kMaxItemLine units.
std::u16string menu_item_line(const menu_item_entry& e, int work_rsc, int designer_rsc);
// Moves entry `from` to `to`, the entries between shifting by one.
bool move_menu_item(MenuTable& t, int from, int to);
bool delete_menu_item(MenuTable& t, int i);
// True when another entry than `index` carries the name (empty names never clash).
bool name_in_menu(const MenuTable& t, int index, const std::string& name);
// The opening entry with that name, -1 for none.
int matching_entry(const MenuTable& opening, const std::string& name);

}  // namespace qe::treeed
