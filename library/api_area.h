#ifndef QE_API_AREA_H
#define QE_API_AREA_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

QE_END_DECLS

#endif
