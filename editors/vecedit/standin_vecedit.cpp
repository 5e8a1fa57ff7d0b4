#include "editors/vecedit/standin_vecedit.h"

namespace qe::vecedit {

int edit_group_in_new_editor(vecedit_state&) { return 0; }
long vecedit_icon_export(vector_object*, const char16_t*) { return -1; }
int vecedit_icon_sizes(const uint8_t*) { return 0; }

}  // namespace qe::vecedit
