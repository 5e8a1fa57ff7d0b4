#include "server/forms/diff_draw.h"

#include <cstdio>

#include "library/core/heap.h"
#include "server/core/command_table.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/server_proto.h"
#include "server/core/tasks.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/core/window_surface.h"
#include "server/forms/areas.h"
#include "server/forms/draw_env.h"
#include "server/forms/form_draw.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/area_rec.h"
#include "server/objects/resources.h"
#include "server/text/text_output.h"
#include "server/win32/draw_targets.h"
#include "server/win32/window_style.h"

namespace qe {
namespace {

constexpr int kFlagKeepSurface = 151;
constexpr int kFlagDiffDrawing = 55;
constexpr uint32_t kAttrMaximised = 0x40;
constexpr uint32_t kAttrServerFrame = 0x800;
constexpr uint8_t kStyleServerFrame = 4;

bool live(const obj_rec* o) { return o && _qe_addr_check(reinterpret_cast<intptr_t>(o)); }

bool trace_on() { return test_state_flag(kFlagFormProtocol) != 0; }

window_rec* topmost_showing(int32_t tree) {
  const int32_t rsc = current_rsc();
  std::vector<window_rec>& stack = window_stack();
  for (size_t i = stack.size(); i-- > 0;) {
    window_rec& w = stack[i];
    if (w.resource != rsc || !w.tree) continue;
    // A dangling tree pointer ends the search rather than being read.
    if (!live(w.tree)) return nullptr;
    if (tree == -1 || w.tree->name == tree) return &w;
  }
  return nullptr;
}

// Nesting kept right on every way out.
struct Nesting {
  Nesting() { ++diff_draw_nesting(); }
  ~Nesting() { --diff_draw_nesting(); }
};

// Run backgrounds are not mixed with the highlight colour while a whole form
// is redrawn; the caller's mixing comes back afterwards.
struct NoTextMixing {
  bool saved = text_object_flags().mix_highlight;
  NoTextMixing() { text_object_flags().mix_highlight = false; }
  ~NoTextMixing() { text_object_flags().mix_highlight = saved; }
};

QeRect outer_of(const area_rec& a) {
  return area_present(a.rect[kAreaOuter]) ? a.rect[kAreaOuter] : a.rect[kAreaObject];
}

int32_t redraw_buffered(window_rec* w, const area_rec& areas, int32_t) {
  const QeRect outer = outer_of(areas);
  if (!w->buffer_surface) {
    w->frame = areas.rect[kAreaObject];
    w->x = outer.x, w->y = outer.y, w->w = outer.w, w->h = outer.h;
    (void)create_window_buffer(w, outer.w, outer.h);
  }
  const int32_t window = w->window;
  const int32_t saved_rsc = current_rsc();
  make_resource_current(w->resource);
  // Drawn into the surface and shown there, not on the window.
  update_transparent_window(&outer, w, 1);
  make_resource_current(saved_rsc);
  (void)dwm_blur_window(platform::WindowId(window), 1);
  return window;
}

int32_t redraw_in_place(window_rec* w, const area_rec& areas, int32_t task) {
  const int32_t saved_rsc = current_rsc();
  make_resource_current(w->resource);
  obj_rec* head = w->tree;
  (void)select_object_window(head);
  if (head->design == kStyleServerFrame && !(head->attr & (kAttrServerFrame | kAttrMaximised))) head->design = 0;
  // The record takes the new rectangle first: what is visible of the window
  // is worked out from it.
  const QeRect r = window_record_rect(head, areas);
  w->x = r.x, w->y = r.y, w->w = r.w, w->h = r.h;
  set_state_flag(kFlagDiffDrawing);
  const int32_t result = form_draw(head->name, task, -1, 0, -1);
  clear_state_flag(kFlagDiffDrawing);
  make_resource_current(saved_rsc);
  return result;
}

int32_t redraw(window_rec* w, int32_t task) {
  if (!w || !live(w->tree)) return -1;
  if (task == -1) task = current_task();
  Nesting nesting;
  const int32_t tree = w->tree->name;
  if (trace_on()) {
    const rsc_rec* r = current_rsc_rec();
    char line[256];
    std::snprintf(line, sizeof line, "\x0c" "diff_draw(\"%s\",%d)", r && r->name ? r->name : "", int(tree));
    write_protocol_line(line);
  }
  // Without its work record the window is left as it is.
  auto* areas = static_cast<area_rec*>(mem_alloc(long(sizeof(area_rec))));
  if (!areas) {
    if (trace_on()) write_protocol_line("\x9d" "diff_draw() done");
    return -1;
  }
  calc_window_areas(w->tree, areas);
  // The surface is made again at once: its pixel block is kept for it.
  if (w->buffer_surface && !test_state_flag(kFlagKeepSurface)) renew_window_buffer(w);
  free_visible_parts();
  NoTextMixing no_mixing;
  if (!test_state_flag(kFlagInPlaceDraw)) apply_window_style(w);
  if (!w->area_record) w->area_record = mem_alloc(long(sizeof(area_rec)));
  if (w->area_record) *static_cast<area_rec*>(w->area_record) = *areas;
  DrawingState& s = drawing_state();
  const int32_t saved_target = s.target_window_index;
  s.target_window_index = int32_t(w - window_stack().data());
  int32_t result;
  if (get_window_buffer_mode(w->tree)) {
    result = redraw_buffered(w, *areas, task);
    s.target_window_index = saved_target;
  } else {
    result = redraw_in_place(w, *areas, task);
  }
  end_renewed_window_buffer();
  (void)mem_free(areas);
  if (trace_on()) write_protocol_line("\x9d" "diff_draw() done");
  return result;
}

}  // namespace

int32_t& diff_draw_nesting() {
  static int32_t depth = 0;
  return depth;
}

int32_t diff_draw(int32_t tree, int32_t task) { return redraw(topmost_showing(tree), task); }

int32_t diff_draw(obj_rec* tree, int32_t task) {
  return live(tree) ? redraw(find_window_of_obj(tree), task) : -1;
}

namespace handlers {

int32_t diff_draw(Call& call) { return qe::diff_draw(call.arg[0], call.task >= 0 ? call.task : call.arg[1]); }

}  // namespace handlers
}  // namespace qe
