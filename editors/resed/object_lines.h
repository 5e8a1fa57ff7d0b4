// The object lines under an expanded window of the window list: objects
// inside another object one level deeper, register cards page by page, main
// menus with their entries; each with an icon by type, its name and a preview.
#pragma once
#include <string>
#include <vector>

#include "library/objects/object_desc.h"

namespace qe::resed {

// One object of the window being listed.
struct ListedObject {
  Object desc{};
  int parent = 0;  // index of the containing object, 0 the window itself
  int depth = 0;   // parent steps to the window
  std::u16string text;
  bool has_text = false;  // `text` came with the tree's text list
};

// Names of the open object lines: a register's name, its name and a page
// number ("%s%ld"), a main menu's name. Kept while their lines are hidden, so
// that a window expanded again shows its objects as they were.
std::vector<std::string>& expanded_pages();
bool expanded_page_known(const std::string& name);

// Appends the object lines of window `tree` to `out`; their number.
// `names` are the edited resource's object names by number; `last_window`
// says no branch continues below the window's line.
int object_lines(std::vector<std::u16string>& out, int tree, const std::vector<std::string>& names,
                 bool last_window);

// Orders the objects of a window (index 0 its window record): parents by
// containment among objects of the same register page, then depth first.
// Returns the indexes in list order.
std::vector<int> order_objects(std::vector<ListedObject>& objects);

// The body of one object line: icon, code 16, name, TAB and preview.
std::u16string object_row(int tree, const ListedObject& object, const std::vector<std::string>& names);

// 1 when an object lies on page `page` of register `reg`.
int objects_on_page(const std::vector<ListedObject>& objects, int reg, int page);

// The name the list shows for object `number`: the standard buttons by their
// exit names, the others from `names`.
std::string object_name(int number, const std::vector<std::string>& names);

}  // namespace qe::resed
