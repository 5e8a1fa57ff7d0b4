#ifndef QE_COMMANDS_H
#define QE_COMMANDS_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

QE_END_DECLS

#endif
