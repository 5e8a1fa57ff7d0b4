#ifndef QE_TEXT_H
#define QE_TEXT_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

QE_END_DECLS

#endif
