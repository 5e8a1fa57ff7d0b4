// Stand-ins for qe_get_rsc_string, qe_set_language and qe_obj_copy (their
// families are being built); each sends its command as documented.
#include "library/resources/standin_rsc.h"

#include <cstring>

#include "library/transport/api_area.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/resources/languages.h"
#include "library/transport/transport.h"

extern "C" {

QE_API int qe_get_rsc_string(int rsc, char* buffer) {
  if (!_qe_addr_check(reinterpret_cast<intptr_t>(buffer))) return -1;
  qe_flush();
  int32_t r = _qe_set_fkt(133, 2, intptr_t{rsc}, intptr_t{_qe_server_data(2)});
  if (r == -1 || r == QE_FAILURE) {
    buffer[0] = 0;
    return -1;
  }
  const char* name = static_cast<const char*>(_qe_return_data_ptr(2));
  std::strcpy(buffer, name ? name : "");
  return r;
}

QE_API int qe_set_language(int a, int b, int c) {
  qe::forget_cached_language();
  return _qe_set_fkt(67, 3, intptr_t{a}, intptr_t{b}, intptr_t{c});
}

QE_API int qe_obj_copy(int a, int b, int c, int d, int e, int f) {
  if (!qe_is_task_redirected()) qe_flush();
  return _qe_set_fkt(117, 7, intptr_t{a}, intptr_t{b}, intptr_t{c}, intptr_t{d}, intptr_t{e}, intptr_t{f},
                     intptr_t{qe_get_task_table_id()});
}

}  // extern "C"
