#include "server/objects/standin_object_changes.h"

namespace qe {
namespace {

void note(const char* name, const obj_rec* obj, std::vector<int64_t> args = {}) {
  object_change_calls().push_back({name, obj ? obj->name : -1, std::move(args)});
}

}  // namespace

std::vector<ObjectChangeCall>& object_change_calls() {
  static std::vector<ObjectChangeCall> calls;
  return calls;
}

std::vector<int32_t> objects_called(const std::string& name) {
  std::vector<int32_t> out;
  for (const ObjectChangeCall& c : object_change_calls())
    if (c.name == name) out.push_back(c.object);
  return out;
}


obj_rec*& hovered_object() {
  static obj_rec* o = nullptr;
  return o;
}

void clear_pressed_obj() { note("clear_pressed_obj", nullptr); }
bool modal_window_exists() { return false; }

int32_t list_expand_to_line(obj_rec*, int32_t) { return 0; }
int32_t update_menu_bar(obj_rec* menu) {
  note("update_menu_bar", menu);
  return 0;
}
void insert_menu_item(obj_rec* menu) { note("insert_menu_item", menu); }
void change_menu_item(obj_rec* menu) { note("change_menu_item", menu); }

}  // namespace qe

namespace qe {
void web_refresh_message(int32_t message, const obj_rec* obj, const QeRect* rects, int32_t count) {
  std::vector<int64_t> args{message};
  for (int32_t i = 0; i < count; ++i) args.insert(args.end(), {rects[i].x, rects[i].y, rects[i].w, rects[i].h});
  object_change_calls().push_back({"web_message", obj ? obj->name : -1, std::move(args)});
}
}  // namespace qe
