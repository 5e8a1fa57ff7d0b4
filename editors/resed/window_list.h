// The designer's window list (tree 0, list 57): the edited resource's title,
// information, pools, windows and dialogs, and the objects of expanded
// windows, as tree-list lines the server draws.
#pragma once
#include <cstdint>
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

// The version a format number of a resource stands for.
const char16_t* format_version_text(long format);
// The lines the last build sent to the list.
int tree_list_sent_lines();

// One header line: leading blanks of `text` become code 17; the glyph is
// collapsed for count > 0, expanded for count < 0, a leaf for 0, the tee form
// for has_next > 0 and code 16 for has_next < 0; then icon (-1 none) and text.
std::u16string tree_header_line(const std::u16string& text, long count, int has_next, int icon);
// The line as the list shows it: one blank after the icon in place of the
// blanks and code-16 units there.
std::u16string row_display_copy(const std::u16string& text);
// Scrolls list (tree, object) so that lines line ... line + count are seen.
void tree_list_reveal(int tree, int object, int line, int count);
// The index of the window record of `tree` in the type arrays, -1 when none.
int tree_head_index(int tree, const int16_t* types, const int16_t* names, int n);

// The object types and numbers of all trees of the edited resource, as last
// read; and their new reading (after a window editor changed the objects).
const std::vector<int16_t>& object_type_list();
const std::vector<int16_t>& object_number_list();
void object_types_reload();
// The object names by number as last read; their new reading.
const std::vector<std::string>& object_name_list();
bool object_names_loaded();
void object_names_reload();

}  // namespace qe::resed
