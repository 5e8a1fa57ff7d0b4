// Pictures and vector objects handed to the bitmap tool QeBitmap and the
// vector editor QeVecEdit, and taken back when they were changed.
#pragma once
#include <string>

namespace qe::pools {

// The part of a pool entry's name a temporary file may carry: letters, digits,
// '-' and '_', any other character '_'.
std::string temp_name_part(const char* name);
// The command line that starts the bitmap tool on `file` (each argument quoted whole).
std::string bitmap_tool_command(const std::string& file, const char* name, bool create);

// Lets the user edit a BMP of *size bytes in QeBitmap under the entry's name.
// The picture comes back in `bmp` when not larger, else in a new qe_malloc
// block (the old one freed); *size is updated. Unchanged: `bmp` as it was.
void* edit_with_bitmap_tool(const char* name, void* bmp, long* size, bool create);
// Lets the user edit a vector image in QeVecEdit and shows a changed one in the
// graphic box (tree, object). The new image (qe_malloc, *size updated), or null
// when unchanged or when the editor did not start.
void* edit_with_vector_editor(int tree, int object, const void* image, long* size);

}  // namespace qe::pools
