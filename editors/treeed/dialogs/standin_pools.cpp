#include "editors/treeed/dialogs/standin_pools.h"


namespace qe::treeed {

int pool_dialog(int, int, int, int, int* pool_out) {
  if (pool_out) *pool_out = -1;
  return -1;
}
void hmi_page_enable(int, int) {}

}  // namespace qe::treeed
