#ifndef QE_GZIP_H
#define QE_GZIP_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

QE_END_DECLS

#endif
