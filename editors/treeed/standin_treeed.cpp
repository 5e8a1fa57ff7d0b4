#include "editors/treeed/standin_treeed.h"

#include "editors/treeed/treeed_geometry.h"
#include "editors/treeed/treeed_state.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"

namespace qe::treeed {

int treeed_list_dialog(int, int) { return 0; }
int treeed_menu_dialog(int, int) { return 0; }
int dialog_text_editor(int, int) { return -6; }

}  // namespace qe::treeed
