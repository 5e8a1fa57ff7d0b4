// Calls of the object, window and language families that the resource and
// language functions use; until those families declare them, standin_rsc.cpp
// provides them under their own names and signatures.
#pragma once
#include "qe_export.h"

extern "C" {
// Command 133: the resource's 8-bit name into buffer; its share count, or -1
// (buffer emptied). A buffer value the pointer check refuses gives -1 unsent.
QE_API int qe_get_rsc_string(int rsc, char* buffer);
// Command 67; forgets the cached task language first.
QE_API int qe_set_language(int a, int b, int c);
// Command 117 with the own task id; the new object number.
QE_API int qe_obj_copy(int a, int b, int c, int d, int e, int f);
}
