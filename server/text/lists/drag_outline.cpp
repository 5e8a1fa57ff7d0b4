// The rubber band of a list's pointer selection: a dotted XOR frame drawn in
// the list's own window, so that drawing it twice takes it away again and no
// other window's pixels are touched.
#include <algorithm>

#include "server/objects/object.h"
#include "server/render/draw2d.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/text/lists/list_events.h"
#include "server/win32/gdi_objects.h"

namespace qe {
namespace {

constexpr int32_t kXorWhite = 15;  // inverts what lies below
constexpr int32_t kSeeThroughColour = 254;

// Every other pixel of a line: a dotted edge.
void dotted_row(int32_t x, int32_t y, int32_t w) {
  for (int32_t i = 0; i < w; i += 2) fill_area(x + i, y, 1, 1, kXorWhite);
}
void dotted_column(int32_t x, int32_t y, int32_t h) {
  for (int32_t i = 0; i < h; i += 2) fill_area(x, y + i, 1, 1, kXorWhite);
}

// The frame cut to the work area, edges of one pixel; corners drawn once.
void xor_frame(QeRect r, const QeRect& area) {
  if (r.w < 0) r.x += r.w, r.w = -r.w;
  if (r.h < 0) r.y += r.h, r.h = -r.h;
  const int32_t x0 = std::max(r.x, area.x), x1 = std::min(r.x + r.w, area.x + area.w - 1);
  const int32_t y0 = std::max(r.y, area.y), y1 = std::min(r.y + r.h, area.y + area.h - 1);
  if (x1 < x0 || y1 < y0) return;
  if (r.y >= area.y) dotted_row(x0, r.y, x1 - x0 + 1);
  if (r.h > 0 && r.y + r.h <= y1) dotted_row(x0, r.y + r.h, x1 - x0 + 1);
  if (r.x >= area.x && y1 > y0) dotted_column(r.x, y0 + 2, y1 - y0 - 1);
  if (r.w > 0 && r.x + r.w <= x1 && y1 > y0) dotted_column(r.x + r.w, y0 + 2, y1 - y0 - 1);
}

}  // namespace

void draw_drag_outline(obj_rec* o, const QeRect& previous, const QeRect& rect, const QeRect& area, int32_t kind) {
  if (!o || o->event_mode != 2 || (o->color & 0xFF) == kSeeThroughColour) return;
  const ListDrawing drawing(o, true);
  if (!drawing.ok) return;
  (void)set_draw_mode(1);
  // A scroll carried the old frame away with the rows; only the new one is drawn.
  if (kind == kOutlineMove || kind == kOutlineRemove) xor_frame(previous, area);
  if (kind != kOutlineRemove) xor_frame(rect, area);
  (void)set_draw_mode(0);
}

}  // namespace qe
