#include "server/objects/standin_object_changes.h"

#include "server/core/standin_recording.h"
#include "server/web/web_display.h"

namespace qe {

void note_object_change(const char* name, const obj_rec* obj, std::vector<int64_t> args) {
  if (standin_recording()) object_change_calls().push_back({name, obj ? obj->name : -1, std::move(args)});
}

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

}  // namespace qe

namespace qe {
void web_refresh_message(int32_t message, const obj_rec* obj, const QeRect* rects, int32_t count) {
  if (count > 1) (void)httpd_msg_tiles(obj, message, rects, count);
  else if (count == 1) (void)httpd_msg(reinterpret_cast<intptr_t>(obj), message, reinterpret_cast<intptr_t>(rects));
  if (!standin_recording()) return;
  std::vector<int64_t> args{message};
  for (int32_t i = 0; i < count; ++i) args.insert(args.end(), {rects[i].x, rects[i].y, rects[i].w, rects[i].h});
  note_object_change("web_message", obj, std::move(args));
}
}  // namespace qe
