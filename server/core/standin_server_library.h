// Library functions the server calls whose declarations come with the client
// connection code; declared here until then.
#pragma once
#include "qe_export.h"

QE_BEGIN_DECLS
QE_API int qe_get_version(void);
QE_API int qe_set_displayname(const char* text);
QE_END_DECLS
