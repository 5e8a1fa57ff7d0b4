// The converter's window (tree 7): the font list, the settings and the runs.
#pragma once
#include <string>

namespace qe::ttf2qef {

// Runs the window until it is closed; `install` is the installation directory.
int run_converter(int rsc, const std::string& install);

}  // namespace qe::ttf2qef
