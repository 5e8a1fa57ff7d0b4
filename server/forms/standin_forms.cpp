#include "server/forms/standin_forms.h"

#include <map>

#include "server/core/design_colors.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/render/object_draw.h"

namespace qe {

const design_style* task_style_record(int32_t) { return nullptr; }

namespace {
obj_rec* scrolled_now = nullptr;
}  // namespace

obj_rec* scrolled_view_object() { return scrolled_now; }

void set_scrolled_view_object(obj_rec* obj) { scrolled_now = obj; }

namespace {
std::map<int32_t, WindowFrame>& noted_frames() {
  static std::map<int32_t, WindowFrame> m;
  return m;
}
}  // namespace

WindowFrame window_frame_style(const window_rec& w) {
  const auto it = noted_frames().find(w.window);
  return it == noted_frames().end() ? WindowFrame{} : it->second;
}

void note_window_frame_style(int32_t window, const WindowFrame& frame) { noted_frames()[window] = frame; }

int32_t design_frame_width(int32_t) { return design_state().frame_inset; }



}  // namespace qe
