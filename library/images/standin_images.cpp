// Smallest bodies for what the image calls need from modules still being written
// (see standin_images.h). Remove once the icon calls land.
#include "library/images/standin_images.h"

#include "library/transport/api_area.h"
#include "library/transport/transport.h"

QE_API int qe_set_icon_fromA(int tree, int object, int c, int pool, int d, const char* text) {
  return _qe_set_fkt(92, 6, intptr_t(tree), intptr_t(object), intptr_t(c), intptr_t(pool), intptr_t(d),
                     qe::text_to_slot(6, text));
}

