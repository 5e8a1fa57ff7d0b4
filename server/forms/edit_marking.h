// Editing modes: the marking that every press in an edited window runs, and
// the handling of the presses the dispatch sends there.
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

// Handles a press the dispatch sends to the editing mode: -20 for a click on
// the work area in mode 1 (the object's number when one lies there; the
// window's number in modes 2 to 5), an object's number for a click on it or
// a drop on another window (whose destination values drop_destination()
// then holds), -22 for a right press while objects are marked, -33 or -34
// for a side click left pending, else -1. A rubber band marks the objects
// inside it (modes 1 to 3) or asks for its size with -48 (modes 4 and 5); an
// object moved or sized within its window is asked for with -47 or -48.
// Afterwards a press that marked nothing clears the other marks.
int32_t handle_edit_press(obj_rec* tree, obj_rec* object, int32_t hit, int32_t side_result);

// Old and new value of -47 and -48 in one word, 16 bits each; a value beyond
// the 16-bit range is held at its end instead of spilling into the other half.
int32_t pack_geometry(int32_t old_value, int32_t new_value);

}  // namespace qe
