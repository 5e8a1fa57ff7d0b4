#include "server/render/mark_frames.h"

#include <algorithm>
#include <utility>

#include "library/core/heap.h"
#include "server/core/standin_recording.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/standin_form_open.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/render/draw2d.h"
#include "server/render/draw_background.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/render/standin_object_draw.h"
#include "server/render/visible_pieces.h"
#include "server/vector/gbox/render_caches.h"
#include "server/vector/standin_raster.h"
#include "server/win32/draw_targets.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/menu_objects.h"
#include "server/win32/primitives.h"

namespace qe {
namespace {

constexpr int kFlagMarkTint = 191, kFlagJoinedLines = 233;
constexpr int32_t kOwnBuffer = 7, kDirectLimit = 10;
constexpr uint8_t kStatMarked = 0x10;
constexpr int32_t kHandle = 5;
constexpr int32_t kDotted = 2;

// A 5 x 5 round handle centred on the point.
void handle_at(int32_t x, int32_t y) {
  const DrawingState& s = drawing_state();
  draw_ellipse(s.origin_x + x - kHandle / 2, s.origin_y + y - kHandle / 2, kHandle, kHandle, 0, 0);
}

// Keeps the pen as it was.
struct KeepPen {
  int32_t colour = drawing_state().line_colour, index = drawing_state().colour_index;
  int32_t width = line_state().width, style = line_state().style;
  ~KeepPen() {
    (void)set_colors(colour, index);
    (void)set_line_width(width);
    (void)set_line_style(style);
  }
};

struct KeepClip {
  QeRect clip = drawing_state().clip;
  int32_t on = drawing_state().clip_on;
  ~KeepClip() {
    drawing_state().clip = clip;
    drawing_state().clip_on = on;
    reselect_clip();
  }
};

// The window drawing goes to, with a valid tree; null none.
window_rec* window_drawn() {
  std::vector<window_rec>& stack = window_stack();
  const int32_t i = drawing_state().target_window_index;
  if (i <= 0 || size_t(i) >= stack.size()) return nullptr;
  window_rec* w = &stack[size_t(i)];
  return w->tree && _qe_addr_check(reinterpret_cast<intptr_t>(w->tree)) ? w : nullptr;
}

bool is_line(const obj_rec* o) { return o->typ == QE_H_LINE || o->typ == QE_V_LINE; }

QeRect cut(const QeRect& a, const QeRect& b) {
  const int32_t x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int32_t x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// An area of the window's record in screen coordinates; empty without one.
QeRect window_area(const window_rec* w, int index) {
  const auto* areas = w ? static_cast<const area_rec*>(w->area_record) : nullptr;
  return areas ? areas->rect[index] : QeRect{};
}

// A main menu's frame lies inside the window's menu area, clear of its edges.
QeRect menu_frame_rect(const obj_rec* o, const window_rec* w) {
  QeRect r{o->x, o->y, o->width, o->height};
  QeRect work = window_area(w, kAreaMenu);
  if (work.w <= 0 || work.h <= 0) work = window_area(w, kAreaClient);
  if (work.w > 0 && work.h > 0) {
    const DrawingState& s = drawing_state();
    r = cut(r, {work.x - s.origin_x, work.y - s.origin_y, work.w, work.h});
  }
  return {r.x + 1, r.y + 2, r.w - 2, r.h - 2};
}

// The clip of a frame, in screen coordinates: lines with their handles,
// others their rectangle, cut to the window's client area.
QeRect frame_clip(const obj_rec* o, const QeRect& r, const window_rec* w) {
  const DrawingState& s = drawing_state();
  QeRect c{r.x + s.origin_x, r.y + s.origin_y, r.w, r.h};
  if (is_line(o)) c = {c.x - 4, c.y - 4, c.w + 8, c.h + 8};
  const QeRect client = window_area(w, kAreaClient);
  if (o->typ != QE_MAIN_MENU && client.w > 0 && client.h > 0) c = cut(c, client);
  return c;
}

void clip_to(const QeRect& c) {
  set_clip_xywh(c.x, c.y, c.w, c.h);
  (void)set_clip_on(1);
}

bool marked(const obj_rec* o) { return o->stat & kStatMarked; }

// A line of a joined-line group: its frame style puts it in one.
bool grouped_line(const obj_rec* o) { return is_line(o) && check_line_style(o) && o->group != 0; }

int32_t count_marked(const obj_rec* tree) {
  int32_t n = 0;
  for (const obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o) n += marked(o);
  return n;
}

// One mark change of a window: the others' marks go, the given object's comes.
struct MarkPass {
  window_rec* w;
  obj_rec* tree;
  obj_rec* given;
  bool direct = false;
  int32_t changed = 0;

  // What the mark covered; a frame's handles reach 3 pixels out, a line's 4.
  QeRect mark_area(const obj_rec* o) const {
    const DrawingState& s = drawing_state();
    const int32_t m = is_line(o) ? 4 : 3;
    return {o->x + s.origin_x - m, o->y + s.origin_y - m, o->width + 2 * m, o->height + 2 * m};
  }
  void repaint(obj_rec* o, bool always) {
    if (o->typ == QE_MAIN_MENU) (void)update_menu_bar(o);
    else if (always || direct) redraw_area_shadowed(w, mark_area(o));
  }
  bool same_group(const obj_rec* o) const { return grouped_line(o) && o->group == given->group; }

  void run() {
    const bool joined = given && test_state_flag(kFlagJoinedLines) && grouped_line(given);
    int32_t group_marked = 0;
    if (joined)
      for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o) group_marked += same_group(o) && marked(o);
    for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o) {
      if (o == given || !marked(o) || (joined && same_group(o))) continue;
      o->stat &= uint8_t(~kStatMarked);
      ++changed;
      repaint(o, false);
    }
    if (joined) return mark_group(group_marked);
    if (!given || given == tree || given->typ == QE_FIRSTOBJECT || marked(given)) return;
    given->stat |= kStatMarked;
    ++changed;
    if (given->typ == QE_MAIN_MENU) (void)update_menu_bar(given);
    else if (direct) draw_mark_frame(given);
  }
  // A joined line marks its whole group, unless two of them were marked
  // already: then a press on another of them takes the marks off.
  void mark_group(int32_t group_marked) {
    for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o) {
      if (!same_group(o)) continue;
      const bool on = group_marked < 2 || o == given;
      if (on == marked(o)) continue;
      o->stat = on ? uint8_t(o->stat | kStatMarked) : uint8_t(o->stat & ~kStatMarked);
      ++changed;
      repaint(o, true);
    }
  }
};

}  // namespace

void draw_mark_frame(obj_rec* obj) {
  if (!obj) return;
  // Tests that record see which objects were framed.
  if (standin_recording()) object_draw_calls().push_back({"draw_mark_frame", obj->name, {}});
  if (server_palette().depth > 8 && test_state_flag(kFlagMarkTint)) return;
  draw_env* env = alloc_env();
  window_rec* w = window_drawn();
  if (w) (void)save_window_rec(w);
  {
    const KeepPen pen;
    const KeepClip clip;
    (void)set_colors(0, 0);
    (void)set_line_width(1);
    (void)set_line_style(kDotted);
    const bool menu = obj->typ == QE_MAIN_MENU;
    QeRect r{obj->x, obj->y, obj->width, obj->height};
    if (menu) r = menu_frame_rect(obj, w);
    clip_to(frame_clip(obj, r, w));
    const int32_t x = r.x, y = r.y, width = r.w, h = r.h;
    if (h <= 0) {
      draw_line(x, y, x + width, y);
      handle_at(x, y), handle_at(x + width, y);
    } else if (width <= 0) {
      draw_line(x, y, x, y + h);
      handle_at(x, y), handle_at(x, y + h);
    } else {
      draw_rect(x, y, width, h, -1);
      if (!test_state_flag(kFlagMarkTint) && !menu) {
        const QeRect& c = drawing_state().clip;
        set_clip_xywh(c.x - 3, c.y - 3, c.w + 6, c.h + 6);  // the handles reach out of the rectangle
        const int32_t rr = x + width - 1, t = y + h - 1, mx = x + width / 2, my = y + h / 2;
        for (const auto& [px, py] : {std::pair{x, y}, {mx, y}, {rr, y}, {x, my}, {rr, my}, {x, t}, {mx, t}, {rr, t}})
          handle_at(px, py);
      }
    }
  }
  if (w && get_window_buffer_mode(w->tree) == kOwnBuffer) flush_shadow_display(w, nullptr, 0);
  free_block_cache(static_cast<block_cache_entry*>(current_cache_pair.ellipse_cache), current_cache_pair.ellipse_count);
  free_env(env);
}

int32_t mark_single_object(window_rec* w, obj_rec* given) {
  if (!w || !w->tree || !_qe_addr_check(reinterpret_cast<intptr_t>(w->tree))) return 0;
  obj_rec* tree = w->tree;
  draw_env* env = alloc_env();
  const RscScope callers_resource;
  if (w->resource >= 0) (void)rs_change(w->resource);
  MarkPass pass{w, tree, given};
  pass.direct = get_window_buffer_mode(tree) != kOwnBuffer && count_marked(tree) < kDirectLimit;
  if (select_object_window(tree) >= 0) (void)select_window_area(tree, 0);
  pass.run();
  if (pass.changed && !pass.direct) {
    if (get_window_buffer_mode(tree) == kOwnBuffer) update_transparent_window(nullptr, w, 1);
    else redraw_area_shadowed(w, {tree->x, tree->y, tree->width, tree->height});
  }
  free_env(env);
  return pass.changed;
}

}  // namespace qe
