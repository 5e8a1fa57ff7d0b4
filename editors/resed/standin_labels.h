// Stand-in until the designer's languages are built: the label texts of the
// window list.
#pragma once
#include <string>

namespace qe::resed {

// Label `label` of the designer's form, read from its text pool.
std::u16string label_text(int label);

}  // namespace qe::resed
