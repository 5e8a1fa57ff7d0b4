#include "editors/treeed/dialogs/treeed_pools.h"

#include "editors/shared/pools/pool_dialog.h"
#include "editors/shared/pools/pool_files.h"
#include "editors/treeed/treeed_state.h"
#include "editors/treeed/treeed_wait.h"

namespace qe::treeed {

void use_editor_pools() {
  pools::PoolContext& c = pools::pool_context();
  c.resource = editor().work;
  c.forms = editor().designer_forms;
  c.designer = false;
  c.wait = treeed_wait_event;
  c.changed = [] { editor().changed = true; };
}

int pool_dialog(int kinds, int mode, int current, int start_page, int* pool_out) {
  use_editor_pools();
  return pools::pool_dialog(kinds, mode, current, start_page, pool_out);
}

}  // namespace qe::treeed
