// Stand-in until the caret is placed in lists.
#include "server/text/standin_list_caret.h"

#include "server/forms/standin_form_open.h"
#include "server/text/list_model.h"

namespace qe {

int32_t list_place_caret(const QeRect&, obj_rec* object, const list_column*, int32_t state, int32_t, int32_t) {
  note_form_open_call("list_place_caret", {object ? object->name : -1, state});
  const list_rec* l = text_list_of(object);
  return l && l->line_count > 0 ? 1 : 0;
}

}  // namespace qe
