// Stand-ins of what the text setters call in parts that come later: the edit
// field's cluster steps and tree views of lists. While a test records
// (standin_recording), each call is noted in text_setter_calls().
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "server/objects/object.h"

namespace qe {

struct TextSetterCall {
  std::string name;
  std::vector<int64_t> args;
};
std::vector<TextSetterCall>& text_setter_calls();

// Moves an edit field's cursor one cluster (0 left, 1 right); the new
// position (the stand-in steps one unit within the value).
int32_t etext_step_cursor(obj_rec* field, int32_t step);
// A tree list's view: rebuilt from its lines; the view's selection copied
// into the list; the view released. Nothing to do without views.
void list_build_tree_view(obj_rec* list);
void list_copy_selection(obj_rec* list);
void free_list_copy(obj_rec* list);

}  // namespace qe
