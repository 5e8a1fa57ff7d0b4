// The resource pool dialog as the window editor opens it: over the edited
// resource, with the designer's forms and the editor's own wait.
#pragma once

namespace qe::treeed {

// The entry chosen in a pool of the given kinds; -1 when none was chosen.
int pool_dialog(int kinds, int mode, int current, int start_page, int* pool_out);
// Points the pool module at the edited resource; the window editor never deletes.
void use_editor_pools();

}  // namespace qe::treeed
