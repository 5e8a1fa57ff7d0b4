#include "editors/shared/register_pages.h"

#include <cstdint>
#include <vector>

#include "library/core/heap.h"
#include "library/objects/choices.h"

namespace qe::editors {

void enable_register_page(int tree, int reg, int page, bool on) {
  if (reg < 0 || page < 0) return;
  int32_t* values = nullptr;
  int32_t* kinds = nullptr;
  int count = 0, current = 0;
  if (qe_get_registerW(tree, reg, nullptr, &values, &kinds, nullptr, &count, &current) >= 0 && page < count &&
      values) {
    std::vector<int32_t> v(values, values + count), k(static_cast<size_t>(count), 0);
    if (kinds) k.assign(kinds, kinds + count);
    // Kind bit 0x1 greys the tab: the page cannot be chosen.
    k[static_cast<size_t>(page)] = on ? k[static_cast<size_t>(page)] & ~1 : k[static_cast<size_t>(page)] | 1;
    qe_set_registerW(tree, reg, nullptr, v.data(), k.data(), nullptr, count, current < 0 ? 0 : current);
  }
  qe_free(values);
  qe_free(kinds);
}

}  // namespace qe::editors
