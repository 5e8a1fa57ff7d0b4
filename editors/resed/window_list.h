// The designer's window list (tree 0, list 57): the edited resource's title,
// information, pools, windows and dialogs, and the objects of expanded
// windows, as tree-list lines the server draws.
#pragma once
#include <string>
#include <vector>

namespace qe::resed {

// The lines as last sent; code 16 stands between a line's icon and its name.
std::vector<std::u16string>& tree_list_lines();

// Rebuilds the list: mode 1 in full, mode 2 sending only the changed lines
// (bit 31: with full reading). `code` is -1 or an editor's 10000/20000 + tree.
int tree_list_build(int mode, int code);
// Expands or collapses line `line`: `column` is the clicked character, -1 for
// the Space key (the line's first expandable glyph).
void tree_list_toggle(int line, int column);
// 0 and the name of a window or dialog line, -1 for any other line.
int tree_row_name(std::u16string* out, int line);
// The same rule on a line's text.
int tree_row_name_of(const std::u16string& text, std::u16string* out);
// The icon number of a window or dialog line (icon 0 and 0x8000 give 0).
int row_icon_number(int line);

}  // namespace qe::resed
