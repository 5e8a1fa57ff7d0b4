// Stand-ins of what opening a form calls into and later work brings: object
// drawing, activation and focus, window sizing and
// styles, tasks raised and found and hover processing.
// While a test records, each call is noted in form_open_calls().
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "library/objects/object_desc.h"
#include "platform/display.h"
#include "server/forms/activation.h"
#include "server/forms/focus.h"
#include "server/objects/lookup.h"
// The window buffers, which the form code calls along with these.
#include "server/core/window_surface.h"
#include "server/win32/layered_windows.h"

namespace qe {

struct obj_rec;
struct window_rec;
struct area_rec;

// One call of a stand-in: its name, its integer arguments and a text.
struct FormOpenCall {
  std::string name;
  std::vector<int64_t> args;
  std::u16string text;
};
std::vector<FormOpenCall>& form_open_calls();
// The calls of that name noted so far.
std::vector<FormOpenCall> calls_named(const std::string& name);
// Notes a call of a function that tests want to follow, while they record.
void note_form_open_call(const char* name, std::vector<int64_t> args);

// Draws one object with its first record: the object drawing stand-in.
int32_t obj_draw_object(obj_rec* obj, obj_rec* first);


// How a window is shown (noted; Maximize is recorded only).
void show_window(platform::WindowId window, platform::ShowCommand how);


}  // namespace qe
