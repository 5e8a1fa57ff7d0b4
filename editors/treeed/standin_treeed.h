// Stand-ins for the window editor's property dialogs and pool tools, which
// are built later: each reports no change.
#pragma once
#include <cstdint>

#include "library/events/events.h"
#include "library/objects/object_desc.h"

namespace qe::treeed {

int dialog_text_editor(int tree, int resource);

}  // namespace qe::treeed
