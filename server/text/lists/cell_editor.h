// The in-place editor of an editable table: a hidden tree of a window record
// and one edit field laid over the current cell, whose text goes back into
// the cell's TAB field of the line.
#pragma once
#include <cstdint>

#include "server/objects/lookup.h"
#include "server/objects/object.h"

namespace qe {

inline constexpr int32_t kCellEditorWindow = 999, kCellEditorField = 0x7FFF;

// Places and fills the editor over the current cell (x, y, width, height in
// the list's window, as its rows are drawn); attr bits 0..2 go to the field.
void cell_editor_open(obj_rec* list, int32_t attr_bits, int32_t x, int32_t y, int32_t width, int32_t height);
// Hands a key to the editor: 0 when the field took it, else the key (a
// navigation key leaving the cell, or one the field hands back). Without an
// editor the key comes back as it is.
int32_t cell_edit_commit(obj_rec* list, int32_t key);
// The editor's field, null without one.
obj_rec* cell_editor_field(const obj_rec* list);
// The list a cell editor's field belongs to, null for other objects.
obj_rec* cell_editor_list(const obj_rec* field);
// Ends the cell edit running on the list: its editor and the editor's text go.
void end_cell_edit(obj_rec* list);
void free_cell_editor(list_rec* list);
// Holds the editor back (while a list settles) or lets it open again.
bool& cell_editor_suppressed();
// The screen point the editor's place counts from: the list window's client
// origin moved by the columns scrolled out.
struct CellOrigin;
CellOrigin cell_screen_origin(obj_rec* list);

// Where the soft keyboard should keep clear of: the edited cell on the
// screen (y grows upwards from the screen's bottom) once its row is drawn.
struct KeyboardAvoidance {
  int32_t x = 0, y = 0, height = 0;
  bool pending = false;
};
KeyboardAvoidance& keyboard_avoidance();
// Moves the soft keyboard's window off the cell once its row is drawn:
// directly below it, or directly above when there is no room below.
void keyboard_avoid_field();

// Draws the editor's field over its cell in the window whose list edits
// with it (the field's own tree is in no window). 0.
int32_t draw_cell_editor(obj_rec* field);
// After a scroll: the edit field of a focused table follows its cell while
// that stays in view.
void cell_edit_follow_scroll(obj_rec* list);
// The top window takes the input method when its focused field wants it.
void cell_editor_take_ime();

}  // namespace qe
