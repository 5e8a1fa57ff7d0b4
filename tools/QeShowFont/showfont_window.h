// QeShowFont's windows: the character table, its dialogs and the glyph editor.
#pragma once
#include <string>

#include "tools/QeShowFont/options.h"

namespace qe::showfont {

// Runs the editor on the loaded resource until it ends; the exit code.
int run_editor(const Options& options, int rsc, const std::string& install);

}  // namespace qe::showfont
