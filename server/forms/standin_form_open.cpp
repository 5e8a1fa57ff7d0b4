#include "server/forms/standin_form_open.h"

#include "library/core/heap.h"
#include "server/core/api_area_server.h"
#include "server/core/standin_recording.h"
#include "server/core/window_stack.h"
#include "server/objects/lookup.h"
#include "server/render/object_draw.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

void note(const char* name, std::vector<int64_t> args, std::u16string text = {}) {
  if (standin_recording()) form_open_calls().push_back({name, std::move(args), std::move(text)});
}

}  // namespace

std::vector<FormOpenCall>& form_open_calls() {
  static std::vector<FormOpenCall> calls;
  return calls;
}

void note_form_open_call(const char* name, std::vector<int64_t> args) { note(name, std::move(args)); }

std::vector<FormOpenCall> calls_named(const std::string& name) {
  std::vector<FormOpenCall> out;
  for (const FormOpenCall& c : form_open_calls())
    if (c.name == name) out.push_back(c);
  return out;
}

int32_t obj_draw_object(obj_rec* obj, obj_rec* first) {
  // Checked here: building the record's arguments costs a heap block per object.
  if (standin_recording()) note("obj_draw", {obj ? obj->name : -1, obj ? obj->typ : -1});
  return obj_draw(obj, first);
}






void show_window(platform::WindowId window, platform::ShowCommand how) {
  note("show", {int64_t(window), int64_t(how)});
}


}  // namespace qe
