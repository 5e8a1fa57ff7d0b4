/* The chief header must stay usable from C: this file only has to compile. */
#include "Sarvint9.h"

int qe_c_header_check(void) { return qe_get_version() == QE_VERSION; }
