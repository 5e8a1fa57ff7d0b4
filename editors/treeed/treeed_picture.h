// Pictures and vector objects placed as new objects, the placement window
// the user drops pasted objects with, and the editing of an object's picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/objects/object_desc.h"

namespace qe::treeed {

// Stands for the object under the pointer where an object number is expected.
constexpr int32_t kTouchedObject = static_cast<int32_t>(0xFF439EB2u);

struct EditRect {
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// The rectangle the editor works with: menus none, lines grown by their
// drawn width, other objects their own.
EditRect object_edit_rect(const Object& o);

// A picture larger than the window shrinks to fit, keeping its aspect.
void fit_picture(int32_t* width, int32_t* height, int32_t window_width, int32_t window_height);

// The objects of a clipboard tree (window and end records left out) moved so
// that their box starts at (2, -2); the box's size goes to width and height.
std::vector<Object> objects_to_place(const std::vector<Object>& tree, int32_t* width, int32_t* height);

// Where the placement window lies when the pointer is at (x, y): its upper
// left corner there, inside the work area. Window y is the lower edge.
EditRect placement_rect(int32_t x, int32_t y, int32_t width, int32_t height, const EditRect& work_area);

// What dropped objects move by, from the placement window's client area into
// the edited window's (both as the server holds them after drawing).
void placement_offset(const Object& edited_window, const Object& placement_window, int32_t* dx, int32_t* dy);

// Lets the user drop tree 0 of `resource` where it goes in window `tree` of
// the work resource; the objects of tree 0 are moved there. The object count
// (0 for an empty tree). A main menu, a window not shown and a position
// below 0 (none of the pointer's) leave the objects where they are.
int place_clipboard(int resource, int tree, int* count, int x, int y);

// Places a picture (type 33) or vector object (21) from a file or from pool
// entry `number` (file null) into the edited window; 1 when placed.
int place_picture_object(int type, int32_t number, const char16_t* file, int x, int y, int parent);

// Edits the picture of a graphic box, bitmap or icon (-22: of each marked
// one) with its external editor; 1 when one changed.
int edit_object_picture(int tree, int object);

// Lookups in the editor's pool tables; none and -1 for other pools.
const char* pool_name_of(int pool, int32_t number);
int32_t pool_number_of(int pool, const char* name);
// Byte order, as pool names are sorted.
int compare_name_strings(const char* a, const char* b);

}  // namespace qe::treeed
