// Stand-ins for editing a group in a second editor and the icon files,
// which are built later. They do nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "editors/vecedit/vecedit_anim_dialog.h"
#include "editors/vecedit/vecedit_anim_panel.h"
#include "editors/vecedit/vecedit_animation.h"
#include "editors/vecedit/vecedit_model.h"
#include "editors/vecedit/vecedit_panels.h"
#include "editors/vecedit/vecedit_scale.h"
#include "editors/vecedit/vecedit_selectors.h"
#include "editors/vecedit/vecedit_value_table.h"
#include "editors/vecedit/vecedit_send.h"

namespace qe::vecedit {

int edit_group_in_new_editor(vecedit_state& state);
// Bytes written; -1.
long vecedit_icon_export(vector_object* object, const char16_t* name);
// The icon-size bits of an icon file; 0.
int vecedit_icon_sizes(const uint8_t* image);

}  // namespace qe::vecedit
