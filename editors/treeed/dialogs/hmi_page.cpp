#include "editors/treeed/dialogs/hmi_page.h"

#include <cstdint>

#include "editors/shared/register_pages.h"
#include "editors/treeed/treeed_state.h"
#include "library/core/heap.h"
#include "library/objects/choices.h"

namespace qe::treeed {

void hmi_page_enable(int tree, int reg) {
  int32_t* values = nullptr;
  int count = 0, current = 0;
  const int r = qe_get_registerW(tree, reg, nullptr, &values, nullptr, nullptr, &count, &current);
  qe_free(values);
  if (r < 0 || count < 2) return;
  qe::editors::enable_register_page(tree, reg, count - 2, editor().opt.has_hmi);
}

}  // namespace qe::treeed
