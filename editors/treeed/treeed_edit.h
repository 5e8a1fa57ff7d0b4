// The window editor's edit commands: copy, cut and paste through the shared
// clipboard "CutandPaste" (tree 0), and delete.
#pragma once
#include "editors/treeed/treeed_state.h"

namespace qe::treeed {

// The marked objects, or `object` when none is marked; false with nothing to copy.
bool copy_objects(Editor& ed, int object);
void cut_objects(Editor& ed, int object);
// Pastes the clipboard's objects snapped and marked; false when it is empty.
bool paste_objects(Editor& ed, int x, int y);
void delete_objects(Editor& ed, int object);

}  // namespace qe::treeed
