#include "server/render/standin_object_draw.h"

#include "server/core/standin_recording.h"
#include "server/objects/object.h"

namespace qe {
namespace {

void note(const char* name, const obj_rec* obj, std::vector<int64_t> args = {}) {
  if (standin_recording()) object_draw_calls().push_back({name, obj ? obj->name : -1, std::move(args)});
}

}  // namespace

std::vector<ObjectDrawCall>& object_draw_calls() {
  static std::vector<ObjectDrawCall> calls;
  return calls;
}

int32_t object_draw_calls_named(const std::string& name) {
  int32_t n = 0;
  for (const ObjectDrawCall& c : object_draw_calls()) n += c.name == name;
  return n;
}


void draw_plain_image(obj_rec* obj, const uint8_t*, int32_t x, int32_t y, int32_t w, int32_t h) {
  note("draw_plain_image", obj, {x, y, w, h});
}

}  // namespace qe
