// The scroll range of text lists.
#include <algorithm>

#include "server/objects/area_rec.h"
#include "server/objects/window_areas.h"
#include "server/text/lists/list_model.h"

namespace qe {

namespace {

constexpr int16_t kVerticalBars = 0x1c0, kHorizontalBars = 0xe00;

QeRect client_area(const obj_rec* o) {
  area_rec a;
  std::memset(&a, -1, sizeof a);
  if (calc_obj_work_area(o, &a, 0, 0) != 0) return {};
  return a.rect[kAreaClient];
}

// The bars changed the work area: the caller's area moves by the same amount,
// whatever origin it was given in.
void set_bars(obj_rec* o, QeRect* area, int16_t clear, int16_t set) {
  const QeRect before = client_area(o);
  o->elements = int16_t((o->elements & ~clear) | set);
  const QeRect after = client_area(o);
  area->x += after.x - before.x;
  area->y += after.y - before.y;
  area->w = std::max(area->w + after.w - before.w, 0);
  area->h = std::max(area->h + after.h - before.h, 0);
}

int16_t short_of(int64_t v) { return int16_t(std::clamp<int64_t>(v, 0, INT16_MAX)); }

}  // namespace

void list_update_scroll(obj_rec* o, QeRect* area, const list_column* layout, int32_t col_count) {
  list_rec* l = text_list_of(o);
  if (!l || !area) return;
  if (l->tree_view && l->tree_view->line_count < l->line_count) return;
  const bool fixed = (o->attr & 0x80) != 0;
  if (!fixed) {
    set_bars(o, area, kVerticalBars | kHorizontalBars, 0);
    if (list_max_top_line(o, *area) >= 1) set_bars(o, area, 0, kVerticalBars);
  }
  const int32_t cw = list_x_width(o);
  int64_t range = 0;
  if (col_count >= 2) {
    if (layout) {
      const list_column& last = layout[col_count - 1];
      const int64_t right = int64_t(last.x) + last.width;
      range = (right - area->w) / cw;
      l->max_line_chars = int32_t(std::min<int64_t>(right / cw, INT32_MAX));
    }
  } else {
    range = int64_t(l->max_line_chars) - area->w / cw + 2;
  }
  o->h_length = short_of(range);
  if (range > 0 && !fixed) {
    set_bars(o, area, 0, kHorizontalBars);
    if (list_max_top_line(o, *area) >= 1) set_bars(o, area, 0, kVerticalBars);
  }
  if (o->event_mode != 3) o->v_length = std::max(0, l->line_count - list_visible_rows(o, *area, false));
  o->v_pos = std::clamp(o->v_pos, 0, std::max(l->line_count - 1, 0));
  o->v_pos = o->v_length > 0 ? std::min(o->v_pos, o->v_length) : 0;
  o->h_pos = o->h_length > 0 ? std::clamp<int16_t>(o->h_pos, 0, o->h_length) : 0;
}

}  // namespace qe
