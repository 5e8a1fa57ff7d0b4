// Stand-ins for the editor's canvas sending, edit routine and property
// panels, which are built later. They do nothing; while a test records,
// the calls of vecedit_send_elements are kept and handed to its hook.
#pragma once
#include <vector>

#include "editors/vecedit/vecedit_model.h"

namespace qe::vecedit {

void vecedit_send_elements(vecedit_state& state, int flags);
inline void vecedit_send(vecedit_state& state) { vecedit_send_elements(state, 0x500); }
// The index hit at (x, y); -1.
int vecedit_hit_test(vecedit_state& state, int x, int y, int mode);
void vecedit_make_group_relative(vecedit_state& state, int group_start);
// The editor mode (-1 at start, 2 the test mode).
int vecedit_editor_mode();
// Whether a property panel is being switched, and the copy of the list a
// panel edit keeps for the undo stack (none: null and 0).
bool panel_switching();
vector_element* take_pending_panel_copy(int* count);

// Recording of the sends, for tests.
struct SendRecord {
  std::vector<int> flags;
  void (*hook)(vecedit_state& state, int flags) = nullptr;
  bool on = false;
};
SendRecord& send_record();

}  // namespace qe::vecedit
