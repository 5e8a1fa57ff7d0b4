#include "server/render/caption_line.h"

#include "server/core/obj_visible.h"
#include "server/core/request_loop.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/theme_styles.h"
#include "server/forms/window_frames.h"
#include "server/objects/object.h"
#include "server/objects/text_queries.h"
#include "server/objects/lookup.h"
#include "server/objects/window_areas.h"
#include "server/render/object_redraw.h"
#include "server/render/visible_pieces.h"
#include "server/win32/draw_targets.h"

namespace qe {
namespace {

constexpr int kFlagDrawingOff = 58;
constexpr uint8_t kStatFocused = 0x2;

}  // namespace

int32_t draw_caption_line(obj_rec* obj) {
  if (!obj || obj->typ == QE_FIRSTOBJECT || test_state_flag(kFlagDrawingOff)) return 0;
  const int32_t index = visible_window_index(obj);
  if (index < 0 || !obj_is_visible(obj)) return 0;
  obj_rec* head = window_stack()[size_t(index)].tree;
  if (select_object_window(head) < 0) return 0;
  draw_env* env = alloc_env();
  (void)select_window_area(head, 0);
  DrawingState& ds = drawing_state();
  area_rec a;
  clear_area_rec(&a);
  QeRect clip{};
  if (calc_obj_work_area(obj, &a, ds.origin_x, ds.origin_y) < 0 || !area_present(a.rect[kAreaCaption]) ||
      !intersect_rects(a.rect[kAreaCaption], ds.clip, &clip)) {
    free_env(env);
    return 0;
  }
  set_clip(&clip);
  // Reading the caption must not leave an error word behind.
  const int32_t saved_error = error_word;
  const char16_t* text = get_text_of(obj->name, tree_head(obj)->name, 0);
  error_word = saved_error;
  const int32_t state = (obj->stat & kStatFocused) ? 1 : 0;
  draw_caption(obj, &a, object_style_index(obj), state, obj->attr, text);
  free_env(env);
  return 1;
}

}  // namespace qe
