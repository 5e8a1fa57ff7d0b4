// Stand-ins for the API reference in the manual: the API viewer, the API line
// formatter and the list of API names.
#pragma once

#include <string>
#include <vector>

#include "tools/QeManual/help_text.h"

namespace qe::manual {

struct ManualState;

// Shows the API book; answers 11000 to go to the bookshelf.
int run_api_viewer(ManualState& state, const std::string& book_path);
// Formats an API line in place; a marked line stays as it is.
void format_line(Text& line, const Text& topic, int display_index, bool whole_line, bool column);
// The API names loaded for the current book: none.
const std::vector<Text>& api_names();

}  // namespace qe::manual
