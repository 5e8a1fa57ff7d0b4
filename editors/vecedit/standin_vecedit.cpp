#include "editors/vecedit/standin_vecedit.h"

namespace qe::vecedit {

bool panel_switching() { return false; }
vector_element* take_pending_panel_copy(int* count) {
  if (count) *count = 0;
  return nullptr;
}


void show_panel(vecedit_state&, int, const char*) {}
void panel_event(vecedit_state&, int) {}
int is_panel_object(int) { return 0; }
void panel_hook(vecedit_state&) {}
int active_panel() { return -1; }
int panel_flags() { return 0; }
void back_to_scale_panel(vecedit_state&) {}

int edit_group_in_new_editor(vecedit_state&) { return 0; }
long vecedit_icon_export(vector_object*, const char16_t*) { return -1; }
int vecedit_icon_sizes(const uint8_t*) { return 0; }

}  // namespace qe::vecedit
