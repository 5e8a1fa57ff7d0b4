// Stand-ins for the property panels, the animations and the icon files,
// which are built later. They do nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "editors/vecedit/vecedit_anim_dialog.h"
#include "editors/vecedit/vecedit_anim_panel.h"
#include "editors/vecedit/vecedit_animation.h"
#include "editors/vecedit/vecedit_model.h"
#include "editors/vecedit/vecedit_selectors.h"
#include "editors/vecedit/vecedit_value_table.h"
#include "editors/vecedit/vecedit_send.h"

namespace qe::vecedit {

// Whether a property panel is being switched, and the copy of the list a
// panel edit keeps for the undo stack (none: null and 0).
bool panel_switching();
vector_element* take_pending_panel_copy(int* count);


void show_panel(vecedit_state& state, int type, const char* title);
void panel_event(vecedit_state& state, int object);
int is_panel_object(int object);
// What the panels do after a loop changed the figure.
void panel_hook(vecedit_state& state);
// The panel shown last (-1: none) and the panels' flag bits.
int active_panel();
int panel_flags();
void back_to_scale_panel(vecedit_state& state);

int edit_group_in_new_editor(vecedit_state& state);
// Bytes written; -1.
long vecedit_icon_export(vector_object* object, const char16_t* name);
// The icon-size bits of an icon file; 0.
int vecedit_icon_sizes(const uint8_t* image);

}  // namespace qe::vecedit
