#include "server/vector/gbox/view_reports.h"

#include <algorithm>
#include <cstdlib>

#include "server/core/event_queue.h"
#include "server/core/window_stack.h"
#include "server/forms/gestures.h"
#include "server/objects/geometry_queries.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "server/vector/gbox/attr_eval.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"

namespace qe {
namespace {

inline constexpr int kFlagRefit = 282;
inline constexpr int kGboxCoordTexts = 16;  // five text objects, the formats in the box's texts
inline constexpr uint32_t kHandleReportsView = 0x800;
inline constexpr int32_t kGestureZooming = 6;

int32_t tree_number(obj_rec* o) {
  const RscGlobals& g = rsc();
  const obj_rec* head = tree_head(o);
  for (int32_t t = 0; g.trees && t < g.tree_slots(); ++t)
    if (g.trees[t] == head) return t;
  return -1;
}

}  // namespace

// The view's edges in the linked text objects, and the pointer's place in
// the fifth: what the client shows as coordinates of the box.
void show_view_coordinates(obj_rec* o, const gbox_rec* box) {
  const int32_t* id = box->stored + kGboxCoordTexts;
  if (std::all_of(id, id + 5, [](int32_t v) { return v == 0; })) return;  // none linked
  const int32_t tree = tree_number(o);
  if (tree < 0) return;
  const char16_t* fx = box->texts[0] ? box->texts[0] : u"";
  const char16_t* fy = box->texts[1] ? box->texts[1] : u"";
  const int32_t* view = box->stored + kGboxViewRect;
  const double edges[4] = {double(view[0]), double(view[0]) + view[2], double(view[1]), double(view[1]) + view[3]};
  auto link = [tree](int32_t number) { return (tree & 0xff) << 16 | (number & 0xffff); };
  for (int k = 0; k < 4; ++k)
    if (id[k] != -1) show_pointer_coords(1, link(id[k]), k < 2 ? fx : fy, fy, edges[k], 0);
  if (id[4] == -1) return;
  int32_t cursor[5];
  if (obj_cursor_values(o, cursor) == 1) show_pointer_coords(2, link(id[4]), fx, fy, cursor[0], cursor[1]);
  else show_pointer_coords(0, link(id[4]), fx, fy, 0, 0);
}

void show_pointer_place(obj_rec* o, int32_t x, int32_t y) {
  const gbox_rec* box = gbox_of_object(o);
  if (!box || box->stored[kGboxCoordTexts + 4] == 0 || box->stored[kGboxCoordTexts + 4] == -1) return;
  const int32_t tree = tree_number(o);
  int32_t column = 0, row = 0;
  if (tree < 0 || !gbox_cursor_cell(o, x, y, &column, &row)) return;
  const int32_t linked = (tree & 0xff) << 16 | (box->stored[kGboxCoordTexts + 4] & 0xffff);
  show_pointer_coords(2, linked, box->texts[0] ? box->texts[0] : u"", box->texts[1] ? box->texts[1] : u"", column, row);
}

// Values within one pixel's worth of picture units of the picture's edges
// snap to them, so that rounding leaves no sliver at an edge.
void snap_to_picture(gbox_rec* box, const int32_t requested[4], int32_t kind) {
  int32_t* whole = box->stored + kGboxWholeRect;
  int32_t* view = box->stored + kGboxViewRect;
  for (int a = 0; a < 2; ++a) {
    const int32_t n = box->zoom_pairs[2 * a], d = box->zoom_pairs[2 * a + 1];
    const int64_t step = n ? d / n : 1;
    auto near = [step](int64_t p, int64_t q) { return std::llabs(p - q) < step; };
    if (near(whole[2 + a], requested[2 + a])) whole[2 + a] = requested[2 + a];
    if (near(whole[a], requested[a])) whole[a] = requested[a];
    if (kind != kViewFixedPixelSize && near(view[2 + a], whole[2 + a])) view[2 + a] = whole[2 + a];
    if (near(view[a], whole[a])) view[a] = whole[a];
  }
}

// A client that asked for them hears of every change of the view (-95).
void report_view_change(obj_rec* o, const gbox_rec* box, const int32_t before[4]) {
  const int32_t* view = box->stored + kGboxViewRect;
  if (!(o->handle & kHandleReportsView) || gesture_state().in_progress == kGestureZooming ||
      test_state_flag(kFlagRefit) || std::equal(before, before + 4, view))
    return;
  const window_rec* w = find_window_of_obj(o);
  ListSelectSource src;
  src.type = QE_G_BOX;
  src.tree = w && w->tree ? w->tree->name : -1;
  src.number = o->name;
  src.zoom = o->zoom;
  src.x = view[0], src.y = view[1], src.w = view[2], src.h = view[3];
  post_list_select_event(src);
}

}  // namespace qe
