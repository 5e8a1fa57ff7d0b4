#include "link/objectserver/linkc_local_copy.h"

#include <cstring>
#include <string>

#include "link/objectserver/linkc_client_memory.h"
#include "server/core/request_loop.h"
#include "server/objects/image_setters.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/objects/task_registration.h"
#include "server/objects/text_setters.h"

namespace qe::link {
namespace {

// Keeps the error word of the client's request: the local copy only follows.
struct KeepError {
  int32_t saved = error_word;
  ~KeepError() { error_word = saved; }
};

int32_t at(const intptr_t* s, int k) { return int32_t(s[k]); }

void event_mode(const intptr_t* s, int32_t result) {
  if (obj_rec* o = find_obj_writable(result, -1)) o->event_mode = uint8_t(at(s, 1));
}

// The window record's size is that of its work area: the record keeps its own.
void position_and_size(int32_t task, const intptr_t* s, int32_t result) {
  if (result != 0) return;
  obj_rec* o = find_obj_writable(at(s, 0), at(s, 1));
  if (!o || o->typ == QE_FIRSTOBJECT) return;
  int32_t v[4];
  for (int k = 0; k < 4; ++k) {
    const char* p = client_span(task, s[2 + k], 4);
    if (!p) return;
    std::memcpy(&v[k], p, 4);
  }
  o->x = v[0], o->y = v[1], o->width = v[2], o->height = v[3];
}

void description(int32_t command, int32_t task, const intptr_t* s, int32_t result) {
  // 0: the end record, whose description the station does not send.
  if (command != 76 && result <= 0) return;
  const char* p = client_span(task, s[2], long(sizeof(Object)));
  if (!p) return;
  Object desc;
  std::memcpy(&desc, p, sizeof desc);
  if (command != 87) {
    set_obj_desc(at(s, 0), at(s, 1), &desc);
    return;
  }
  obj_rec* o = find_obj_writable(at(s, 0), at(s, 1));
  if (o && o->typ != QE_END_OF_TREE) set_obj_desc(o + 1, &desc);
}

bool text_type(int16_t type) {
  switch (type) {
    case 1: case 2: case 5: case 10: case 15: case 16: case 20: case 24: return true;
    default: return false;
  }
}

void text(int32_t task, const intptr_t* s, int32_t result) {
  if (result < 0 || at(s, 1) < 0) return;
  obj_rec* o = find_obj_writable(at(s, 0), at(s, 1));
  std::u16string t;
  if (!o || !text_type(o->typ) || obj_hidden(o) || !client_text16(task, s[2], &t)) return;
  set_text(o, t.c_str(), -1);
}

// 131 names the group's active switch; 176 gives one switch's state.
void switch_state(int32_t command, const intptr_t* s, int32_t result) {
  if (result < 0) return;
  if (command == 176) {
    if (obj_rec* o = find_obj_writable(at(s, 0), at(s, 1)); o && is_button_like(o->typ)) set_switch(o, result);
    return;
  }
  obj_rec* head = find_obj_writable(at(s, 0), -1);
  if (!head) return;
  for (obj_rec* o = head + 1; o->typ != QE_END_OF_TREE && o->typ != QE_FIRSTOBJECT; ++o)
    if (o->name == result && is_button_like(o->typ) && o->group == int8_t(at(s, 1))) {
      set_switch(o, 1);
      select_radio(o);
      return;
    }
}

void icon(int32_t task, const intptr_t* s, int32_t result) {
  const int32_t tree = at(s, 0);
  if (result < 0 || tree == -1 || tree == -3 || tree == -5) return;
  const char* image = client_span(task, s[2], kIconImageSize);
  if (image) set_icon(tree, at(s, 1), reinterpret_cast<const uint8_t*>(image), nullptr, kIconImageSize);
}

}  // namespace

void linkc_apply_local_copy(int32_t command, int32_t task, const intptr_t* s, int32_t result) {
  if (!s) return;
  KeepError keep;
  switch (command) {
    case 1: event_mode(s, result); return;
    case 49: position_and_size(task, s, result); return;
    case 75: case 76: case 87: description(command, task, s, result); return;
    case 91: text(task, s, result); return;
    case 131: case 176: switch_state(command, s, result); return;
    case 187: icon(task, s, result); return;
    default: return;
  }
}

std::vector<uint16_t> linkc_local_names(int32_t resource, int32_t tree, int32_t object) {
  KeepError keep;
  const int32_t current = current_rsc();
  if (resource != -1 && rs_change(resource) < 0) {
    rs_change(current);
    return {};
  }
  std::vector<uint16_t> names;
  // With -1 the window record and its objects; the tree's end record closes them.
  if (const obj_rec* o = find_obj(tree, object)) {
    names.push_back(uint16_t(o->name));
    for (; object == -1 && o->typ != QE_END_OF_TREE;) names.push_back(uint16_t((++o)->name));
  }
  if (resource != -1) rs_change(current);
  return names;
}

}  // namespace qe::link
