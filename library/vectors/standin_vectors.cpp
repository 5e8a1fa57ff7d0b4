// Stand-ins for functions of the resource calls, the image
// module and the object and graphic calls that the vector module uses, until
// their owners provide them. Each does the least its callers need: nothing is
// connected, so requests fail or do nothing.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "library/vectors/vector_internal.h"

extern "C" {

QE_API int qe_set_data(int tree, int object, int kind, const void* data, long size) { return -1; }
QE_API int qe_set_g_obj(int tree, int object, const vector_element* elements, int count) { return -1; }
QE_API int qe_set_g_view(int tree, int object, int type, int whole_x, int whole_y, int whole_w, int whole_h,
                         int view_x, int view_y, int view_w, int view_h) {
  return -1;
}


}  // extern "C"
