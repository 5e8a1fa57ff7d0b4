// C skeletons: the wizard that writes the C source of a client program for
// the window selected in the designer's window list.
#pragma once
#include <string>

namespace qe::resed {

// 0, or -1 when the unnamed resource was not saved first.
int skeleton_generate();
// 1 when an icon was chosen, -1 when not. The number keeps its low 16 bits
// (-1 without icons in the pool); `pool_name` is "QE_ICON_POOL" for pool -3,
// else "QE_VECTOR_OBJECT_POOL".
int task_icon_choose(std::string* pool_name, std::string* icon_name, int* icon_number, int* pool);

}  // namespace qe::resed
