// The icon editor's window: the state behind the form and its event loop.
#ifndef QE_TOOLS_ICONED_ICONED_WINDOW_H
#define QE_TOOLS_ICONED_ICONED_WINDOW_H

#include <string>

#include "tools/QeIconEd/icon_edit.h"

namespace qe::iconed {

// Runs the editor on the loaded form until it ends; the exit code.
int run_editor(const Options& options, int rsc);

}  // namespace qe::iconed

#endif
