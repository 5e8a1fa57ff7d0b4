// Until the text format dialog is built.
#pragma once

struct data_node;

namespace qe::treeed {

// Edits the format text of a TEXT action; 1 after OK.
int text_format_dialog(int tree, int object, data_node* action);

}  // namespace qe::treeed
