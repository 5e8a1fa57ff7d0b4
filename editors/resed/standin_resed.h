// Stand-ins for the designer's modules built later: C skeletons and language
// variants. Each does the least the main loop needs.
#pragma once
#include <string>
#include <vector>

#include "library/events/events.h"
#include "library/hmi/hmi.h"

namespace qe::resed {

// The stand-ins' calls with their arguments ("skeleton_generate"), noted while
// qe::standin_recording() is on.
std::vector<std::string>& standin_calls();

// C skeletons and language variants.
int skeleton_generate();
// The chosen task icon's number, -1 when none was chosen.
int task_icon_choose(std::string* pool_name, std::string* icon_name, int* icon_number, int* pool);
int language_variants_dialog();

}  // namespace qe::resed
