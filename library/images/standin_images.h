// What the image calls need from modules that are still being written: a few
// object calls of other families and the size of vector objects. The
// declarations match the names and arguments those families document;
// standin_images.cpp holds the smallest bodies, sent through the request
// transport. Remove both files once the real modules land.
#pragma once

#include <cstdint>

#include "qe_export.h"
#include "qe_types.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"

QE_BEGIN_DECLS

/* Object calls of other families. */
QE_API int qe_set_icon_fromA(int tree, int object, int c, int pool, int d, const char* text);

/* Vector objects: the size of one in memory, checked against length (0 when it does not fit). */

QE_END_DECLS
