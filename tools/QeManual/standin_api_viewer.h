// Stand-in for the API reference viewer.
#pragma once

#include <string>

namespace qe::manual {

struct ManualState;

// Shows the API book; answers 11000 to go to the bookshelf.
int run_api_viewer(ManualState& state, const std::string& book_path);

}  // namespace qe::manual
