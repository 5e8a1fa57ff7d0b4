// Stand-in until text lists are worked with the keyboard and pointer: ending
// a table cell's running edit. While a test records (standin_recording), each
// call is noted in cell_edit_calls().
#pragma once
#include <vector>

#include "server/objects/object.h"

namespace qe {

// Ends the cell edit running on the list: its edit object goes and the caret
// stops. The stand-in forgets the edit object.
void end_cell_edit(obj_rec* list);
std::vector<int32_t>& cell_edit_calls();  // the lists' numbers

}  // namespace qe
