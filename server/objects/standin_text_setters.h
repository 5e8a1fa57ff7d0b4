// Stand-ins of what the text setters call in parts that come later: the edit
// field's cluster steps. While a test records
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

}  // namespace qe
