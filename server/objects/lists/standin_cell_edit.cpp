#include "server/objects/lists/standin_cell_edit.h"

#include "server/core/standin_recording.h"
#include "server/objects/lists/list_common.h"

namespace qe {

std::vector<int32_t>& cell_edit_calls() {
  static std::vector<int32_t> calls;
  return calls;
}

void end_cell_edit(obj_rec* list) {
  if (standin_recording()) cell_edit_calls().push_back(list ? list->name : -1);
  list_rec* l = list_of(list);
  if (!l || !l->edit_tree) return;
  checked_free(l->edit_tree);
  l->edit_tree = nullptr;
}

}  // namespace qe
