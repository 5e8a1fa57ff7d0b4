// The window editor's edit commands: copy, cut and paste through the shared
// clipboard "CutandPaste" (tree 0), and delete.
#pragma once
#include "editors/treeed/treeed_state.h"

namespace qe::treeed {

// The marked objects, or `object` when none is marked; false with nothing to copy.
bool copy_objects(Editor& ed, int object);
void cut_objects(Editor& ed, int object);
// Pastes the clipboard's objects snapped and marked, into the container of
// the touched object (-1 none); false when the clipboard is empty.
bool paste_objects(Editor& ed, int x, int y, int touched = -1);
void delete_objects(Editor& ed, int object);

}  // namespace qe::treeed
