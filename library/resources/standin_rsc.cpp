// Stand-in for qe_set_language (its family is being built); it sends its
// command as documented.
#include "library/resources/standin_rsc.h"

#include "library/transport/api_area.h"
#include "library/connection/connect.h"
#include "library/core/heap.h"
#include "library/resources/languages.h"
#include "library/transport/transport.h"

extern "C" {

QE_API int qe_set_language(int a, int b, int c) {
  qe::forget_cached_language();
  return _qe_set_fkt(67, 3, intptr_t{a}, intptr_t{b}, intptr_t{c});
}

}  // extern "C"
