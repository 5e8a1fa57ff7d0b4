#include "editors/treeed/dialogs/standin_text_format.h"

namespace qe::treeed {

int text_format_dialog(int, int, data_node*) { return 0; }

}  // namespace qe::treeed
