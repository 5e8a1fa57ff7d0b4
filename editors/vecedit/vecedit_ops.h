// Operations on the element list as a whole: groups and their relative
// form, stacking order, deleting and moving the selection, the clipboard,
// merging another object, pictures, undo and redo, and the editor modes.
#pragma once
#include <string>
#include <cstdint>

#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

// Objects of the main window (tree 0) and of the context menu (tree 12).
constexpr int kPasteButton = 25, kPasteItem = 72, kMenuTree = 12, kMenuPaste = 198;
constexpr int kRedoAltObject = 37, kRedoKeyObject = 58;

void vecedit_group(vecedit_state& state);
void vecedit_ungroup(vecedit_state& state);
// The group at g made relative to its start (a SURROUNDING_BOX added when it
// has none), or absolute again; `deep` also turns nested groups' insides.
void vecedit_make_group_relative(vecedit_state& state, int g);
void vecedit_make_group_absolute(vecedit_state& state, int g, bool deep);

void vecedit_to_front(vecedit_state& state);
void vecedit_to_back(vecedit_state& state);
void vecedit_forward(vecedit_state& state);
void vecedit_backward(vecedit_state& state);

// 1 when something was deleted.
int vecedit_delete_selected(vecedit_state& state);
// 1 when the index was valid.
int vecedit_delete_at(vecedit_state& state, int index, int undo);
void vecedit_move_selected(vecedit_state& state, int dx, int dy);

void vecedit_copy(vecedit_state& state);
void vecedit_paste(vecedit_state& state, int x, int y);
// Pastes clipboard data given directly; 0 when it does not parse.
int vecedit_paste_data(vecedit_state& state, const void* data, long size, int x, int y);
int vecedit_merge(vecedit_state& state, const char16_t* file, int target, vector_object* object);

int vecedit_set_name(vecedit_state& state, int index, const char* text);
// 1 when a corner moved.
int vecedit_normalise(vecedit_state& state);
void vecedit_remove_duplicate_points(vecedit_state& state, int start);
void vecedit_insert_picture(vecedit_state& state);
// The picture file chosen with the file selector (with a preview unless the
// link is slow), read whole; false when none was chosen or read.
bool vecedit_choose_picture(std::string* data);
void vecedit_collect_images(vecedit_state& state);

// Pushes the list onto the undo stack.
void vecedit_push_undo(vecedit_state& state);
void vecedit_undo(vecedit_state& state);
void vecedit_redo(vecedit_state& state);

// -1 at start, 0, 1 or 2 (the test mode).
int vecedit_editor_mode();
void vecedit_set_mode(vecedit_state& state, int mode);
// The list kept while testing, to give the marks back.
void drop_test_copy();

}  // namespace qe::vecedit
