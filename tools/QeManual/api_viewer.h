// The API reference viewer: topics of the API book as formatted lines in the
// page view, the classification tree, the index of names, the search dialog
// and the constant dialog.
#pragma once

#include <string>

namespace qe::manual {

struct ManualState;

// Answer of run_api_viewer when the book cannot be read: the program ends with 1.
constexpr int kApiBookUnreadable = -1000;

// Shows the API book at `book_path` (without extension); answers 11000 to go
// to the bookshelf, -8 or -2 when the window was closed.
int run_api_viewer(ManualState& state, const std::string& book_path);

}  // namespace qe::manual
