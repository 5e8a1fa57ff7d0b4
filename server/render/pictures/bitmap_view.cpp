#include <algorithm>
#include <cstdlib>

#include "server/core/event_queue.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/objects/window_areas.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/render/visible_pieces.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

constexpr uint32_t kAttrNoAutoBars = 0x80;
constexpr int16_t kBarBits = 0xfc0, kVBar = 0x1c0, kHBar = 0xe00;
constexpr int16_t kVBarShown = 0x100, kHBarShown = 0x800;
constexpr int kViewPasses = 3;

}  // namespace

void clamp_bitmap_scroll(image_rec& r, int32_t w, int32_t h, const QeRect& work) {
  r.scroll_x = std::clamp(r.scroll_x, 0, std::max(0, w - work.w));
  r.scroll_y = std::clamp(r.scroll_y, 0, std::max(0, h - work.h));
}

image_rec* bitmap_object_record(const obj_rec* o) {
  const RscGlobals& g = rsc();
  if (!o || o->typ != QE_BITMAP || !g.images || o->structur < 0 || o->structur >= g.image_count) return nullptr;
  return &g.images[o->structur];
}

int8_t bitmap_zoom_x(const obj_rec* o) { return int8_t(uint32_t(o->v_pos) >> 16); }
int8_t bitmap_zoom_y(const obj_rec* o) { return int8_t(uint32_t(o->v_pos) >> 24); }

int32_t zoomed_length(int32_t n, int32_t zoom) { return zoom > 1 ? n * zoom : zoom < -1 ? n / -zoom : n; }
int32_t picture_length(int32_t n, int32_t zoom) { return zoom > 1 ? n / zoom : zoom < -1 ? n * -zoom : n; }

void bitmap_display_size(const obj_rec* o, const image_rec& r, int32_t* w, int32_t* h) {
  *w = (o->ext & 0xffff) ? int32_t(o->ext & 0xffff) : zoomed_length(r.width, bitmap_zoom_x(o));
  *h = (o->ext >> 16) ? int32_t(o->ext >> 16) : zoomed_length(std::abs(int16_t(r.height)), bitmap_zoom_y(o));
}

int32_t bitmap_object_view(obj_rec* o, area_rec* areas) {
  image_rec* r = bitmap_object_record(o);
  if (!r) return 0;
  const bool automatic = !(o->attr & kAttrNoAutoBars);
  const int16_t before = o->elements;
  const int32_t kept_x = r->scroll_x, kept_y = r->scroll_y;
  if (automatic) o->elements = int16_t(o->elements & ~kBarBits);
  area_rec a;
  int32_t w = 0, h = 0;
  for (int pass = 0; pass < kViewPasses; ++pass) {
    if (calc_obj_work_area(o, &a, draw_origin_x(), draw_origin_y()) != 0) break;
    const QeRect work = a.rect[kAreaClient];
    r->scroll_x_step = r->scroll_y_step = 1;
    bitmap_display_size(o, *r, &w, &h);
    bool added = false;
    if (h > work.h) {
      r->scroll_y_range = h - work.h;
      if (!(o->elements & kVBarShown) && automatic) o->elements = int16_t(o->elements | kVBar), added = true;
    } else {
      r->scroll_y_range = r->scroll_y = 0;
    }
    if (w > work.w) {
      r->scroll_x_range = w / r->scroll_x_step - work.w / r->scroll_x_step;
      if (!(o->elements & kHBarShown) && automatic) o->elements = int16_t(o->elements | kHBar), added = true;
    } else {
      r->scroll_x_range = r->scroll_x = 0;
    }
    if (!added) break;  // a new bar narrows the work area: look again
  }
  // A pass that found no bar needed cleared the position; a bar that stayed keeps it.
  if ((before & kVBar) == (o->elements & kVBar) && (o->elements & kVBarShown)) r->scroll_y = kept_y;
  if ((before & kHBar) == (o->elements & kHBar) && (o->elements & kHBarShown)) r->scroll_x = kept_x;
  if (areas) *areas = a;
  return w;
}

void post_bitmap_view_event(obj_rec* o, const area_rec* areas) {
  const image_rec* r = bitmap_object_record(o);
  if (!r || !areas || test_state_flag(kFlagNoViewEvents)) return;
  const QeRect work = areas->rect[kAreaClient];
  // Only the part of the work area on the screen counts.
  const ScreenState& s = screen_state();
  QeRect seen{};
  if (!intersect_rects(work, QeRect{0, 0, s.width_1 + 1, s.height_1 + 1}, &seen)) seen = {work.x, work.y, 0, 0};
  const int32_t zx = bitmap_zoom_x(o), zy = bitmap_zoom_y(o);
  const int32_t width = r->width, height = std::abs(int16_t(r->height));
  const int32_t left = std::clamp(picture_length(r->scroll_x + seen.x - work.x, zx), 0, width);
  const int32_t right = std::clamp(left + picture_length(seen.w, zx), 0, width);
  const int32_t hidden_above = work.y + work.h - (seen.y + seen.h);
  const int32_t top = std::clamp(height - picture_length(r->scroll_y + hidden_above, zy), 0, height);
  const int32_t bottom = std::clamp(top - picture_length(seen.h, zy), 0, height);
  EventPosition& p = event_position();
  const EventPosition saved = p;
  p.x1 = left, p.y1 = bottom, p.x2 = right, p.y2 = top;
  const obj_rec* head = tree_head(o);
  (void)post_task_event(current_task(), head ? head->name : -1, kRefreshEvent, 0, -1, -1, -1, o->name, work.x, work.y,
                        -1);
  p = saved;
}

void bitmap_zoom_origin(obj_rec* o) {
  image_rec* r = bitmap_object_record(o);
  area_rec a;
  if (!r || calc_obj_work_area(o, &a, -1, -1) != 0) return;
  int32_t w = 0, h = 0;
  bitmap_display_size(o, *r, &w, &h);
  clamp_bitmap_scroll(*r, w, h, a.rect[kAreaClient]);
  post_bitmap_view_event(o, &a);
}

}  // namespace qe
