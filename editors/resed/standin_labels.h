// Stand-ins until the designer's languages are built: the label texts of the
// window list and the label of a resource's language.
#pragma once
#include <string>

namespace qe::resed {

// Label `label` of the designer's form, read from its text pool.
std::u16string label_text(int label);
// The readable label of language `id`: none yet (0, empty).
int language_label(int id, std::u16string* out);

}  // namespace qe::resed
