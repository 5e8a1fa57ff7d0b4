// The list of an object's command actions in the button, edit-text and
// graphic-box dialogs, with its add, edit, delete, up and down buttons.
#pragma once
#include <cstdint>
#include <string>

#include "library/hmi/hmi.h"

namespace qe::treeed {

enum class ListRole { kList = 0, kEdit, kDelete, kAdd, kUp, kDown };
enum ListCommand { kListEdit = 1, kListDelete = 2, kListAdd = 3, kListUp = 4, kListDown = 5 };

// The control of a role in a dialog tree; -1 when the tree has no list.
int action_list_control(int tree, ListRole role);
// Whether a code appears in the list.
bool listed_action(int32_t code);
// The line of an action; its length (0: not listed).
int action_list_text(const data_node* action, std::string* text);
void action_list_fill(int tree, const hmi_object* object);
void action_list_buttons_update(int tree);
// 1 when it changed the object's actions.
int action_list_command(int tree, hmi_object* object, int command);
// Add as the dialogs run it: the object's record is made first when it has
// none and dropped again when nothing was added.
int action_list_add(int tree, hmi_project* project, int32_t resource, int32_t window, int32_t object);
// A press on one of the list's controls in a dialog: false when `code` is not
// one of them. `record` is the project's record of the edited object (null
// when it has none yet); a double click on the list edits its line when
// `doubleclick_edits`.
bool action_list_event(int tree, int code, int32_t window, int32_t object, hmi_object* record,
                       bool doubleclick_edits = false, bool doubleclick = false);

}  // namespace qe::treeed
