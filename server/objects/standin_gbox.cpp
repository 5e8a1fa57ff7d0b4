// Stand-in for the element list of a graphic box: graphic boxes keep no
// elements here yet, so the list is its count word alone.
#include "library/core/heap.h"
#include "memory_lists.h"

namespace qe {

void* gbox_element_list(const obj_rec*, int32_t* size) {
  auto* list = static_cast<int32_t*>(qe_alloc(4));
  if (list) *list = 0;
  if (size) *size = list ? 4 : 0;
  return list;
}

}  // namespace qe
