// The window editor's arithmetic on object records: grid snap, the start's
// auto-size pass, the double-click dialog table and the undo comparison.
#pragma once
#include <cstdint>

#include "library/objects/object_desc.h"

namespace qe::treeed {

// Rounds v to the nearest multiple of the grid (halves towards zero); a grid
// below 1 counts as 1.
int32_t snap(int32_t v, int32_t grid);

// Auto-size of a text (etext false) or edit field whose design byte is 0xFF:
// chars characters in a font of char_width x char_height.
void auto_size(Object& o, int chars, int char_width, int char_height, bool etext);

// Which property dialog a double click on an object of type typ opens (0..14;
// 14 none). Sub-menu items have one only in single-object mode.
int dialog_case(int typ, bool single_object);

// The window element bit a delete-icon drop of event code removes.
int element_of_event(int code);

// True when two records differ in what an edit can change.
bool object_differs(const Object& a, const Object& b);

}  // namespace qe::treeed
