// Calls of the object, window and language families that the resource and
// language functions use; until those families declare them, standin_rsc.cpp
// provides them under their own names and signatures.
#pragma once
#include "library/objects/objects.h"
#include "qe_export.h"

extern "C" {
// Command 67; forgets the cached task language first.
QE_API int qe_set_language(int a, int b, int c);
}
