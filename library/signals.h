/* Processes, signals and time. */
#ifndef QE_SIGNALS_H
#define QE_SIGNALS_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Message-pumping sleep: n * 10 ms, or with the high bit set (n & 0x7fffffff) * 4 ms. */
QE_API int tsleep(uint32_t n);
/* Milliseconds since boot. */
QE_API uint32_t qe_get_ticks(void);

QE_END_DECLS

#endif
