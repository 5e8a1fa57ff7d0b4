// The font block of the property dialogs: family selector, size combo box
// and the bold and italic switches, over the current family table.
#pragma once
#include <cstdint>
#include <vector>

#include "editors/shared/font_families.h"

namespace qe::treeed {

using editors::font_family;

// The family names, the last family with `selected_id` chosen (else the
// first); the library's answer, -1 without memory.
int fill_font_family_selector(int tree, int object, const font_family* families, int count, int32_t selected_id);
// The default word and the family's sizes (or the standard ones); the edit
// text "Def" for height -1, the height above 4, else the chosen entry. The
// entry chosen.
int fill_font_size_combo(int tree, int object, int family_field, const font_family* families, int count,
                         int32_t height);

// Places templates 420..423 and fills them.
void add_font_block(int dialog_tree, int anchor, int page, int x_offset, int y, int32_t font_word, int32_t height);
void fill_font_block(int32_t font_word, int32_t height, int dialog_tree, int family, int size, int bold, int italic);
// The font word (number | style; -1 for the plain default) and the height
// (-1 without a number); a height the family lacks is lowered to one it has.
void read_font_block(int32_t& font_word, int32_t& height, int dialog_tree, int family, int size, int bold,
                     int italic);
// The family table the last font block was filled from.
const std::vector<font_family>& current_family_table();
void remove_family_callback();

}  // namespace qe::treeed
