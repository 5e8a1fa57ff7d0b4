#include "editors/treeed/dialogs/standin_pools.h"


namespace qe::treeed {

int pool_dialog(int, int, int, int, int* pool_out) {
  if (pool_out) *pool_out = -1;
  return -1;
}
void read_last_icon_dir(char16_t* path, int size) {
  if (path && size > 0) path[0] = 0;
}
void write_last_icon_dir(const char16_t*) {}
void hmi_page_enable(int, int) {}

}  // namespace qe::treeed
