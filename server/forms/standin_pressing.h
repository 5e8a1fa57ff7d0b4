// Stand-ins of what pressing objects calls into and later work brings: the
// per-type event procedures and the editing modes. While a test records,
// each call is noted in pressing_calls(); tests set the few results that matter.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "server/forms/icon_events.h"
#include "server/forms/standin_focus.h"
#include "server/objects/lookup.h"
#include "server/text/lists/list_events.h"

namespace qe {

struct obj_rec;

struct PressingCall {
  std::string name;
  int32_t object = -1;  // the object's number, -1 none
  std::vector<int64_t> args;
};
std::vector<PressingCall>& pressing_calls();
std::vector<PressingCall> pressing_calls_named(const std::string& name);
// Notes a call while tests record stand-ins.
void note_pressing_call(const char* name, const obj_rec* o, std::vector<int64_t> args = {});

// Results tests choose; reset by reset_pressing_standins().
struct PressingResults {
  int32_t edit_click = 0;       // edit_field_click
};
PressingResults& pressing_results();
void reset_pressing_standins();

// While tests record, a combo box's or spin control's press is noted and
// gives pressing_results().edit_click (true, *result) instead.
bool edit_click_double(obj_rec* object, int32_t x, int32_t y, int32_t* result);

// Event procedures of other object types.
int32_t VectorGraphicEventProc(obj_rec* object, int32_t x, int32_t y, int32_t ox, int32_t oy);

}  // namespace qe
