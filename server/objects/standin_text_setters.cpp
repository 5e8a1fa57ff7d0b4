// Stand-ins of what the text setters call in later parts.
#include <cstring>
#include <string>

#include "server/objects/standin_text_setters.h"

#include "resources.h"
#include "server/core/standin_recording.h"
#include "trees.h"

namespace qe {
namespace {
void note(const char* name, std::vector<int64_t> args) {
  if (standin_recording()) text_setter_calls().push_back({name, std::move(args)});
}
}  // namespace

std::vector<TextSetterCall>& text_setter_calls() {
  static std::vector<TextSetterCall> calls;
  return calls;
}

int32_t etext_step_cursor(obj_rec* field, int32_t step) {
  note("etext_step_cursor", {field ? field->name : -1, step});
  if (!field) return 0;
  const int32_t i = obj_etext_index(field);
  const char16_t* value = i >= 0 && rsc().etext_values ? rsc().etext_values[i] : nullptr;
  const int32_t end = value ? int32_t(std::char_traits<char16_t>::length(value)) : 0;
  if (step == 1 && field->v_pos < end) ++field->v_pos;
  if (step == 0 && field->v_pos > 0) --field->v_pos;
  return field->v_pos;
}


}  // namespace qe
