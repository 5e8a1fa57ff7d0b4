#include "editors/vecedit/standin_vecedit.h"

namespace qe::vecedit {

SendRecord& send_record() {
  static SendRecord record;
  return record;
}

void vecedit_send_elements(vecedit_state& state, int flags) {
  SendRecord& r = send_record();
  if (!r.on) return;
  r.flags.push_back(flags);
  if (r.hook) r.hook(state, flags);
}

int vecedit_hit_test(vecedit_state&, int, int, int) { return -1; }
void vecedit_make_group_relative(vecedit_state&, int) {}
int vecedit_editor_mode() { return -1; }
bool panel_switching() { return false; }
vector_element* take_pending_panel_copy(int* count) {
  if (count) *count = 0;
  return nullptr;
}

}  // namespace qe::vecedit
