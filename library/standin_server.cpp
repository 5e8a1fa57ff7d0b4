// Stand-ins for connection functions that the client connection code provides.
#include "display_name.h"
#include "qe_export.h"
#include "qe_types.h"

extern "C" {

QE_API int qe_get_version(void) { return QE_VERSION; }

QE_API int qe_set_displayname(const char* text) {
  qe::set_display_name(text);
  return 0;
}

}  // extern "C"
