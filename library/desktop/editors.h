/* The system's editor programs: texts, icons, vector objects and images are
   handed over in the module "m<process id>" or in a temporary file in the
   user directory, the editor runs to its end and the result comes back. */
#ifndef QE_EDITORS_H
#define QE_EDITORS_H

#include "qe_export.h"
#include "qe_types.h"

QE_BEGIN_DECLS

/* Edits the text in `text` (room for max characters and a terminator) with
   "QeWrite": 0, or -1 for a NULL text or when the module cannot be made. */
QE_API int qe_edit_textW(qe_wchar* text, int max);
/* The same for an 8-bit text in a buffer of max bytes; the result always
   ends within them. */
QE_API int qe_edit_textA(char* text, int max);
/* Edits an icon record (766 bytes, "QeIconEd") or a vector object
   ("QeVecEdit") in place: 0, or -1. */
QE_API int qe_edit_icon(void* data);
/* The edited image in a new block (qe_malloc), or NULL when nothing changed
   or the edit failed. An icon record (766 bytes) is edited in place and
   *size left alone; any other image is *size bytes long (when *size is not
   positive: the size it states itself) and *size receives the new size. */
QE_API void* qe_edit_image(void* image, int ignored, long* size);

QE_END_DECLS

#endif
