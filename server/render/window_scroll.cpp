#include "server/render/window_scroll.h"

#include "library/core/heap.h"
#include "library/files/dirs.h"
#include "server/core/memory.h"
#include "server/core/window_stack.h"
#include "server/forms/draw_env.h"
#include "server/forms/window_records.h"
#include "server/render/display_rec.h"
#include "server/render/draw2d.h"
#include "server/render/object_colors.h"
#include "server/render/visible_pieces.h"
#include "server/vector/cover_rects.h"
#include "server/vector/span.h"
#include "server/vector/surface_moves.h"
#include "server/win32/display_open.h"
#include "server/win32/primitives.h"
#include "server/win32/standin_win32.h"

namespace qe {

int (*scroll_compare)(const void*, const void*) = nullptr;

namespace {

constexpr int kFlagNoScrollFill = 44;

bool is_empty(const QeRect& r) { return r.w <= 0 || r.h <= 0; }

bool tree_valid(const obj_rec* tree) { return tree && _qe_addr_check(reinterpret_cast<intptr_t>(tree)); }

int scroll_before_right(const void* pa, const void* pb) {
  const QeRect& a = *static_cast<const QeRect*>(pa);
  const QeRect& b = *static_cast<const QeRect*>(pb);
  if ((a.x < b.x && a.y >= b.y + b.h) || (a.x > b.x && b.y < a.y + a.h) || (a.x == b.x && a.y > b.y)) return -1;
  return 1;
}

int scroll_before_up(const void* pa, const void* pb) {
  const QeRect& a = *static_cast<const QeRect*>(pa);
  const QeRect& b = *static_cast<const QeRect*>(pb);
  if ((a.x < b.x && a.y < b.y + b.h) || (a.x > b.x && b.y >= a.y + a.h) || (a.x == b.x && a.y <= b.y)) return -1;
  return 1;
}

int scroll_before_other(const void* pa, const void* pb) {
  const QeRect& a = *static_cast<const QeRect*>(pa);
  const QeRect& b = *static_cast<const QeRect*>(pb);
  if ((a.x < b.x && a.y + a.h > b.y) || (a.x > b.x && b.y + b.h <= a.y) || (a.x == b.x && a.y >= b.y)) return -1;
  return 1;
}

int32_t g_scrolled_count = 0;

int32_t window_background(int32_t window) {
  const auto& stack = window_stack();
  if (window >= 0 && size_t(window) < stack.size() && tree_valid(stack[size_t(window)].tree))
    return object_color(stack[size_t(window)].tree);
  return design_window_color();
}

// Moves what stays visible of the piece and gives the strip it uncovers.
QeRect scroll_piece(const QeRect& p, int32_t code, int32_t d) {
  const bool horizontal = code == kScrollLeft || code == kScrollRight;
  if (d >= (horizontal ? p.w : p.h) || d <= 0) return d <= 0 ? QeRect{p.x, p.y, 0, 0} : p;
  QeRect from = p, to = p, strip = p;
  switch (code) {
    case kScrollLeft:  // content moves right
      from.w = to.w = p.w - d, to.x = p.x + d, strip.w = d;
      break;
    case kScrollRight: {  // content moves left
      from.x = p.x + d, from.w = to.w = p.w - d;
      strip = {p.x + p.w - d, p.y, d, p.h};
      const int32_t screen_w = display_size().max_x + 1;
      if (p.x + p.w > screen_w) strip.x = screen_w - d;
      break;
    }
    case kScrollUp:  // content moves towards smaller y
      from.y = p.y + d, from.h = to.h = p.h - d;
      strip = {p.x, p.y + p.h - d, p.w, d};
      break;
    default:  // content moves towards larger y
      from.h = to.h = p.h - d, to.y = p.y + d, strip.h = d;
      break;
  }
  // The destination goes into rect_list (scroll_dc appends it itself).
  if (!cur_shadow_display) {
    scroll_dc(from.x, from.y, from.w, from.h, to.x, to.y);
  } else if (surface_blit(cur_shadow_display, from.x, from.y, from.w, from.h, to.x, to.y) &&
             rect_list.items && rect_list.count < rect_list.capacity) {
    rect_list.items[rect_list.count++] = to;
  }
  return strip;
}

void fill_uncovered(const QeRect& strip, int32_t window, int32_t fill) {
  if (is_empty(strip)) return;
  DrawingState& s = drawing_state();
  const QeRect saved_area = s.object_area;
  const int32_t saved_on = s.object_area_on;
  s.object_area = strip;
  s.object_area_on = 1;
  if (fill != kNoScrollFill && !test_state_flag(kFlagNoScrollFill)) {
    const int32_t colour = fill == -1 ? window_background(window) : fill;
    if (cur_shadow_display && fill != -1) {
      surface_fill_rect(cur_shadow_display, strip.x, strip.y, strip.w, strip.h, uint32_t(colour));
    } else {
      const int32_t ox = s.origin_x, oy = s.origin_y;
      s.origin_x = s.origin_y = 0;
      fill_area(strip.x, strip.y, strip.w, strip.h, colour);
      s.origin_x = ox, s.origin_y = oy;
    }
  }
  // The moved parts are covered while the window is regenerated.
  CoverSaved* cover = push_cover_rects(nullptr);
  (void)regenerate_window(window, 0, 0, 0, 0);
  pop_cover_rects(cover);
  s.object_area = saved_area;
  s.object_area_on = saved_on;
}

}  // namespace

int32_t scrolled_area_count() { return g_scrolled_count; }

int32_t scroll_window_area(const ScrollArea& area, int32_t window, int32_t fill) {
  DrawingState& s = drawing_state();
  const int32_t saved_cover = cover_by_windows;
  cover_by_windows = 1;
  const int32_t n = visible_rects(area.x + s.origin_x, area.y + s.origin_y, area.w, area.h, window);
  cover_by_windows = saved_cover;
  if (n <= 0) return 0;
  int (*compare)(const void*, const void*) = scroll_compare;
  if (!compare) compare = area.code == kScrollRight ? scroll_before_right
                          : area.code == kScrollUp  ? scroll_before_up
                                                    : scroll_before_other;
  if (n > 1) qe_sort(visible_pieces, n, int(sizeof(QeRect)), compare);
  const KeepDisplayClip keep;
  const int32_t saved_on = set_clip_on(0);
  int32_t count = 0;
  QeRect* pieces = save_visible_rects(&count);
  const RectList outer = rect_list;
  for (int32_t i = 0; i < count; ++i) {
    rect_list = RectList{};
    rect_list_alloc(kScrollRecords);
    const QeRect strip = scroll_piece(pieces[i], area.code, area.distance);
    g_scrolled_count = rect_list.count;
    fill_uncovered(strip, window, fill);
    rect_list_free();
  }
  rect_list = outer;
  set_clip_on(saved_on);
  restore_visible_rects(pieces, count);
  mem_free(pieces);
  return count;
}

}  // namespace qe
