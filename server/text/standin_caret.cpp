// Stand-in until the caret draws itself.
#include "server/text/standin_caret.h"

#include "server/forms/standin_form_open.h"

namespace qe {

void draw_caret(obj_rec*, const QeRect* rect, int32_t colour, int32_t state, int32_t*) {
  if (!rect) return note_form_open_call("draw_caret", {-1, -1, colour, state});
  note_form_open_call("draw_caret", {rect->x, rect->y, colour, state});
}

}  // namespace qe
