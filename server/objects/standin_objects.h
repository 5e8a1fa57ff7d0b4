// Stand-ins for what later parts of the server provide to the object model.
// Each keeps the name and contract of the function it stands for.
#pragma once
#include <cstdint>
#include <vector>

#include "object.h"

namespace qe {

// The window stack's view of one window: the records the object model keeps
// pointing at the right place when trees move.
struct StackWindow {
  obj_rec* tree = nullptr;          // the window's type-13 record
  obj_rec* active_input = nullptr;  // object with the input focus
  int32_t resource = -1;
  int32_t task = -1;
};
// Bottom (index 0) to top.
std::vector<StackWindow>& window_stack();
// The window record that shows the tree holding `rec`, null none.
StackWindow* find_window_of_obj(const obj_rec* rec);

// The task of the input-method editor.
bool is_ime_task(int32_t task);

// Loads a resource file (.rsc with its text files) for `task`; the resource
// number (current afterwards) or -1 with the error word set.
int32_t rs_load(const char* name, int32_t task, int32_t kind, int32_t reload, int32_t shared);

// Redraws one object (drawing is not there yet: nothing to do).
void _obj_draw(obj_rec* rec);

// A text file's bytes as UTF-16 beginning with 0xFEFF (byte-order marks,
// UTF-8, else one unit per byte); room for a terminator behind `units`.
char16_t* decode_text_buffer(const uint8_t* data, int32_t size, int32_t* units);

// The fonts loaded from the current resource's font pool.
void free_rsc_fonts();

}  // namespace qe

extern "C" {
// Directory name (language code) of language `id`, null none.
const char* qe_get_lang_dir(int id);
}
