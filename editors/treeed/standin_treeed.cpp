#include "editors/treeed/standin_treeed.h"

#include "editors/treeed/treeed_geometry.h"
#include "editors/treeed/treeed_state.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"

namespace qe::treeed {

int gbox_properties_dialog(int, int) { return 0; }
int treeed_bitmap_dialog(int, int) { return 0; }
int treeed_icon_dialog(int, int) { return 0; }
int treeed_spin_dialog(int, int) { return 0; }
int treeed_etext_dialog(int, int) { return 0; }
int treeed_slider_dialog(int, int) { return 0; }
int dialog_text_editor(int, int) { return -6; }

}  // namespace qe::treeed
