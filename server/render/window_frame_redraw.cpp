#include "server/render/window_frame_redraw.h"

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/style_box.h"
#include "server/forms/theme_styles.h"
#include "server/forms/window_frames.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/objects/text_queries.h"
#include "server/objects/window_areas.h"
#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/render/visible_pieces.h"
#include "server/win32/draw_targets.h"

namespace qe {
namespace {

constexpr uint32_t kAttrInvisible = 0x100;
constexpr uint32_t kAttrMaximised = 0x40;
constexpr int kFlagFrameOnly = 235, kFlagFrameRedraw = 237;

bool valid(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

const char16_t* caption_text(const obj_rec* head) {
  const int32_t saved_error = error_word;
  const char16_t* text = get_text_of(-1, head->name, 0);
  error_word = saved_error;
  return text;
}

// The frame's parts over the caption only, into the window's own surface.
void buffered_caption(obj_rec* head, const area_rec& a) {
  const int was = set_state_flag(kFlagFrameButtonsOwnBuffer);
  const QeRect caption = a.rect[kAreaCaption];
  (void)draw_object_frame(-1, nullptr, head, &caption, -1);
  if (!was) clear_state_flag(kFlagFrameButtonsOwnBuffer);
}

// A temporary area record; a stack one when the heap has none (the
// failure is reported and drawing goes on).
struct Areas {
  Areas() : heap(static_cast<area_rec*>(mem_alloc(long(sizeof(area_rec))))) {}
  ~Areas() { mem_free(heap); }
  area_rec& get() { return heap ? *heap : local; }
  area_rec* heap;
  area_rec local{};
};

}  // namespace

shadow_handle* draw_window_frame(int32_t mode, window_rec* w, int32_t style, int32_t* index_out, int32_t* task_out) {
  if (!w || !valid(w->tree)) return nullptr;
  obj_rec* head = w->tree;
  Areas areas;
  area_rec& a = areas.get();
  const int was_237 = test_state_flag(kFlagFrameRedraw);
  set_state_flag(kFlagFrameOnly);
  set_state_flag(kFlagFrameRedraw);
  shadow_handle* shadow = nullptr;
  if (mode == 0 && !index_out && !task_out) shadow = begin_shadow_drawing(nullptr, nullptr, -1);
  // The areas as the frame sees them, without the position bits.
  const uint32_t attr = head->attr;
  head->attr &= ~0x3u;
  calc_window_areas(head, &a);
  head->attr = attr;
  const char16_t* text = caption_text(head);
  const int32_t state = (w->focus_state == 1 ? 1 : 0) + (index_out ? 2 : 0);
  const bool buffered = get_window_buffer_mode(head) != 0;
  const int32_t index = int32_t(w - window_stack().data());
  int32_t transparency = -1;
  if (mode != 0 && buffered) transparency = set_draw_alpha(object_transparency(head, head));
  set_draw_origin(0, 0);
  set_clip_xywh(w->x, w->y, w->w, w->h);
  if (style == -1) {
    if (buffered) buffered_caption(head, a);
    else draw_caption(head, &a, object_style_index(head), state, style_flat_flags(object_style_index(head)) ? 0 : 2, text);
    if (index_out) *index_out = index;
  } else if (!(head->attr & kAttrInvisible)) {
    const int32_t frame = (head->attr & kAttrMaximised) ? 4 : object_style_index(head);
    if (frame == 4 && !(head->attr & kAttrMaximised)) {
      if (buffered && !index_out) buffered_caption(head, a);
    } else {
      const int32_t saved_cover = cover_by_windows;
      if (size_t(index) + 1 < window_stack().size()) cover_by_windows = 1;
      const int32_t colour = head->color != 255 ? head->color : -1;
      // A buffered window's themed frame goes into its surface.
      const int was_172 = buffered ? set_state_flag(kFlagFrameButtonsOwnBuffer) : 1;
      draw_style_box(head, 0, text, 0, (head->attr & kAttrMaximised) | 0x2, colour, frame, &a, head->v_length,
                     head->v_pos, head->h_length, head->h_pos, state);
      if (!was_172) clear_state_flag(kFlagFrameButtonsOwnBuffer);
      cover_by_windows = saved_cover;
      if (index_out) *index_out = index;
      if (task_out) *task_out = w->task;
    }
  }
  if (transparency != -1) (void)set_draw_alpha(transparency);
  if (!was_237) clear_state_flag(kFlagFrameRedraw);
  clear_state_flag(kFlagFrameOnly);
  return shadow;
}

}  // namespace qe
