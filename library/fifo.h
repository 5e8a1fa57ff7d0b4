#ifndef QE_FIFO_H
#define QE_FIFO_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

QE_END_DECLS

#endif
