/* Whether the API protocol switch is set, for callers that turn the protocol
 * off for a while and must put it back as it was. */
#ifndef QE_PROTO_SWITCH_H
#define QE_PROTO_SWITCH_H

#include "qe_export.h"

QE_BEGIN_DECLS

/* 1 while the protocol switch is pointed at the task table (qe_enable_proto (1)). */
QE_API int qe_proto_enabled(void);

QE_END_DECLS

#endif
