// Stand-in until the window list is built: an empty list.
#include "editors/resed/window_list.h"

namespace qe::resed {

std::vector<std::u16string>& tree_list_lines() {
  static std::vector<std::u16string> lines;
  return lines;
}

int tree_list_build(int, int) { return 0; }
void tree_list_toggle(int, int) {}
int tree_row_name(std::u16string*, int) { return -1; }
int tree_row_name_of(const std::u16string&, std::u16string*) { return -1; }
int row_icon_number(int) { return -1; }

}  // namespace qe::resed
