#include "library/connection/last_error.h"

namespace {
// One word for the process: the library is used from one thread per program.
int32_t g_last_error = 0;
}  // namespace

extern "C" {

QE_API void qe_set_last_error(int32_t error) { g_last_error = error; }
QE_API int32_t qe_get_last_error(void) { return g_last_error; }
}
