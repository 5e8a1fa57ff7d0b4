// QePhoto's form: the file, the format and quality, the kind of copy, and
// the copies taken from it until the window closes.
#pragma once
#include "tools/QePhoto/photo_options.h"

namespace qe {

// Runs the form of resource `rsc` (the current one); the exit status: 0, or with
// "-exit" 0 when the copy was written and 1 when not.
int run_photo_form(const PhotoOptions& o, int rsc);

}  // namespace qe
