// Smallest bodies for what the image calls need from modules still being written
// (see standin_images.h). Remove once the window calls and event catching land.
#include "library/images/standin_images.h"

#include "library/transport/api_area.h"
#include "library/transport/transport.h"

namespace qe {

void queue_own_object_event(int, int, int) {}

}  // namespace qe

QE_API int qe_get_work_area(int tree, int object, int* width, int* height) {
  if (!_qe_modul_data_ptr(3)) return -1;
  const int32_t r = _qe_set_fkt(125, 4, intptr_t(tree), intptr_t(object), intptr_t(_qe_server_data(2)),
                                intptr_t(_qe_server_data(3)));
  if (width) *width = _qe_get_return_data(2);
  if (height) *height = _qe_get_return_data(3);
  return r;
}
QE_API int qe_set_icon_fromA(int tree, int object, int c, int pool, int d, const char* text) {
  return _qe_set_fkt(92, 6, intptr_t(tree), intptr_t(object), intptr_t(c), intptr_t(pool), intptr_t(d),
                     qe::text_to_slot(6, text));
}

