// Stand-ins until the connection and the API protocol exist.
#include "library/text/text_internal.h"

extern "C" {

QE_API int qe_set_text_formating(int request) {
  static int flags = 0;
  switch (request) {
    case 0: flags &= ~1; break;
    case 1: flags |= 1; break;
    case 2: flags &= ~2; break;
    case 3: flags |= 2; break;
    default: break;
  }
  return flags;
}


}  // extern "C"
