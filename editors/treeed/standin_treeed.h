// Stand-ins for the window editor's property dialogs and pool tools, which
// are built later: each reports no change.
#pragma once
#include <cstdint>

#include "library/events/events.h"
#include "library/objects/object_desc.h"

namespace qe::treeed {

int gbox_properties_dialog(int tree, int object);
int treeed_bitmap_dialog(int tree, int object);
int treeed_icon_dialog(int tree, int object);
int treeed_spin_dialog(int tree, int object);
int treeed_etext_dialog(int tree, int object);
int treeed_slider_dialog(int tree, int object);
int dialog_text_editor(int tree, int resource);

}  // namespace qe::treeed
