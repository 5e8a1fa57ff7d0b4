#include "editors/treeed/standin_treeed.h"

#include "editors/treeed/treeed_geometry.h"
#include "editors/treeed/treeed_state.h"
#include "library/objects/objects.h"
#include "library/resources/resources.h"

namespace qe::treeed {

int dialog_text_editor(int, int) { return -6; }

}  // namespace qe::treeed
