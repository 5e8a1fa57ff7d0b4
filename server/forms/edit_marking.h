// Editing modes: the marking that every press in an edited window runs.
#pragma once
#include <cstdint>

namespace qe {

struct obj_rec;

// Marks or unmarks the pressed object by the selection modifier and the
// buttons: a plain press on an unmarked object's body clears the other marks
// without marking it, Ctrl unmarks a marked object, every other body press
// marks it. side_result 99: a side-button drag began. Also takes the tree's
// grid (its first ext_data byte) for moves.
void mark_edit_press(obj_rec* tree, obj_rec* object, int32_t hit, int32_t side_result);

}  // namespace qe
