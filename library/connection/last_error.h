/* The library's last-error word: the reason of the latest failure a call reported. */
#ifndef QE_LAST_ERROR_H
#define QE_LAST_ERROR_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Out of memory, or the checked heap found itself damaged. */
#define QE_ERROR_MEMORY 9

QE_API void qe_set_last_error(int32_t error);
QE_API int32_t qe_get_last_error(void);

QE_END_DECLS

#endif
