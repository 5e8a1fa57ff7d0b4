/* Diagnostic output of the library and the programs. */
#ifndef QE_DEBUG_CHANNEL_H
#define QE_DEBUG_CHANNEL_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* printf-style diagnostic line(s) to the debug channel; returns the characters written. */
QE_API int qe_dll_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

QE_END_DECLS

#endif
