#include "server/render/standin_button_draw.h"

#include "server/objects/object.h"

namespace qe {

int32_t system_symbols[kSystemSymbols][4] = {};

std::vector<ButtonDrawCall>& button_draw_calls() {
  static std::vector<ButtonDrawCall> calls;
  return calls;
}

void draw_button_obj(obj_rec* obj, int32_t kind, const QeRect& r, const frame_style*, const void* image,
                     const qe_wchar*, int32_t colour, int32_t flags, uint32_t handle, uint32_t attr) {
  button_draw_calls().push_back({obj ? obj->name : -1, kind, r, image, colour, flags, handle, attr});
}

}  // namespace qe
