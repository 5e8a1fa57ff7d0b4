// The column editor of the list dialog: one column's title, width,
// alignment, style, colour, editability and edit template.
#pragma once
#include <string>

#include "editors/treeed/dialogs/list_columns.h"

namespace qe::treeed {

inline constexpr int kColumnEditorTree = 32;

// Edits column i of the model; 1 for OK (the model changed), 0 for Cancel.
int run_column_editor(list_column_model& model, int i, int event_mode);
// A width as the editor's field holds it (width + 1) and back; a field
// that is no number keeps `before`.
int32_t width_from_field(const std::u16string& field, int32_t before);
// The table of template class '0': '+', ',', '-' and '.' as themselves, '_' elsewhere.
std::u16string template_class_table();

}  // namespace qe::treeed
