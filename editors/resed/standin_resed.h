// Stand-ins for the designer's modules built later: language variants. Each
// does the least the main loop needs.
#pragma once
#include <string>
#include <vector>

#include "editors/resed/variants/variants.h"

namespace qe::resed {

// The stand-ins' calls with their arguments ("language_variants_dialog"), noted while
// qe::standin_recording() is on.
std::vector<std::string>& standin_calls();

}  // namespace qe::resed
