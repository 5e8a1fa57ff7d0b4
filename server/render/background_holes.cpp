#include "server/render/background_holes.h"

#include <algorithm>
#include <vector>

#include "platform/gfx.h"
#include "server/core/memory.h"
#include "server/core/pointer_hover.h"
#include "server/forms/pressed_objects.h"
#include "server/forms/draw_env.h"
#include "server/objects/object.h"
#include "server/objects/values/param_objects.h"
#include "server/render/button_draw.h"
#include "server/render/draw2d.h"
#include "server/render/display_rec.h"
#include "server/render/draw_state.h"
#include "server/render/object_colors.h"
#include "server/render/object_geometry.h"
#include "server/render/object_text_colors.h"
#include "server/render/piece_walk.h"
#include "server/render/redraw_state.h"
#include "server/render/visible_pieces.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/primitives.h"

namespace qe {
namespace {

constexpr uint32_t kAttrHidden = 0x100, kAttrTransparent = 0x1000;
constexpr uint32_t kAttrLowered = 0x400000, kAttrRaised = 0x800000;
constexpr uint8_t kStatMarked = 0x10, kSelectedStats = 0x3;
constexpr uint8_t kDesignSizedToFont = 0xFF, kDesignRaised = 0;
constexpr int kFlagNoFills = 63;

struct Hole {
  const obj_rec* object;
  QeRect full;  // the object's rectangle on the screen
  QeRect rect;  // the part of it inside the client area: what is left out
  bool owed;
};

// A record's reach, for finding overlaps in one sweep.
struct Extent {
  QeRect r;
  const obj_rec* object;
  bool overlapped;
};

struct Plan {
  const obj_rec* head = nullptr;
  // Kept between drawings: no allocation per redraw.
  std::vector<Hole> holes;  // in tree order
  std::vector<Extent> extents;
  std::vector<int32_t> edges;
  std::vector<QeRect> spans, left;
  bool filling = false;     // the background is being drawn
  bool any_owed = false;
  int32_t colour = -1;
  Hole* armed = nullptr;
};

Plan& plan() {
  static Plan* p = new Plan;
  return *p;
}

bool inside(const QeRect& inner, const QeRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

bool same(const QeRect& a, const QeRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

bool see_through(int32_t back) { return back == -1 || back == -2 || back == 254 || back < -2; }

// Hover, the value being edited and a press being released are drawn by
// other painters.
bool painted_elsewhere(const obj_rec* o) {
  return o == mouse_over_object() || o == redraw_state().hover_redraw_object || o == param_edit_object() ||
         pressed_object() != nullptr;
}

// Whether the object's colour can come out see-through (an inherited one or
// a selection's label colour).
bool colour_see_through(const obj_rec* o) {
  DrawingState& s = drawing_state();
  const int32_t current = s.current_color;  // the colour look-up notes it there
  const bool through = see_through(object_text_colors(o).back);
  s.current_color = current;
  return through;
}

bool plainly_drawn(const obj_rec* o, const obj_rec* head) {
  if ((o->attr & (kAttrHidden | kAttrTransparent)) || (o->stat & kStatMarked)) return false;
  if (o->flag_a & kFlagACopied) return false;  // drawn already in this pass
  if (o->width <= 0 || o->height <= 0) return false;
  return !object_is_transparent(o) && object_transparency(head, o) == 0 && !painted_elsewhere(o);
}

// A text object whose drawing starts with its own box filling its rectangle
// (a plain fill, or a single ring round a fill) and draws nothing before it.
bool text_fills_own_rect(const obj_rec* o) {
  if (o->design == kDesignSizedToFont) return false;
  uint8_t design = o->design;
  if (o->attr & kAttrLowered) design = 12;
  else if (o->attr & kAttrRaised) design = kDesignRaised;
  if (design == kDesignRaised) return false;  // its shaded rings leave the fill lightened
  return !((o->color >= 254 || (o->stat & kSelectedStats)) && colour_see_through(o));
}

// A text button at rest whose frame is plain rings: drawn with a thin solid
// pen, they and the fill inside them cover its rectangle. A colour that
// comes out see-through is found when it is drawn (the hole is filled then).
bool button_fills_own_rect(const obj_rec* o) {
  constexpr uint32_t kHandleRaiseIfMouseOver = 0x10;
  constexpr uint8_t kPressedStats = 0xB;
  if ((o->stat & kPressedStats) || (o->handle & kHandleRaiseIfMouseOver) || (o->attr & kAttrButtonStateColours))
    return false;
  frame_style f{};
  (void)object_frame_style(const_cast<obj_rec*>(o), &f);
  return f.kind == 0 && (f.width & 0xFFFF) >= 1;
}

// Whether o's drawing starts by filling its whole rectangle opaquely.
bool fills_own_rect(const obj_rec* o, const obj_rec* head) {
  if (o->typ != QE_TEXT && o->typ != QE_BTEXT) return false;
  if (!plainly_drawn(o, head)) return false;
  return o->typ == QE_TEXT ? text_fills_own_rect(o) : button_fills_own_rect(o);
}

// The extent a record may draw in: negative sizes reach back from the
// corner (as fills take them), and an empty one still draws a pixel.
QeRect reach(QeRect r) {
  if (r.w < 0) r.x += r.w + 1, r.w = -r.w;
  if (r.h < 0) r.y += r.h + 1, r.h = -r.h;
  r.w = std::max(r.w, 1), r.h = std::max(r.h, 1);
  return r;
}

int32_t right(const QeRect& r) { return r.x + r.w; }
int32_t top(const QeRect& r) { return r.y + r.h; }

// Every record's reach with whether another one's meets it; false when a
// record lies on another object or is marked (the tree does not qualify).
bool sweep_extents(const obj_rec* head, std::vector<Extent>* out) {
  out->clear();
  for (const obj_rec* e = head + 1; e->typ != QE_END_OF_TREE; ++e) {
    if (e->refer_to_obj != -1 || (e->stat & kStatMarked)) return false;
    out->push_back({reach(object_outer_rect(e)), e, false});
  }
  std::sort(out->begin(), out->end(), [](const Extent& a, const Extent& b) { return a.r.x < b.r.x; });
  for (size_t i = 0; i < out->size(); ++i) {
    Extent& a = (*out)[i];
    for (size_t j = i + 1; j < out->size() && (*out)[j].r.x < right(a.r); ++j) {
      Extent& b = (*out)[j];
      if (b.r.y < top(a.r) && a.r.y < top(b.r)) a.overlapped = b.overlapped = true;
    }
  }
  return true;
}

// The parts of piece `p` outside every hole, band by band (holes do not overlap).
void cut_out_holes(const QeRect& p, const std::vector<Hole>& holes, Plan& plan, std::vector<QeRect>* out) {
  std::vector<QeRect>& inside = plan.spans;
  std::vector<int32_t>& edges = plan.edges;
  inside.clear(), edges.clear();
  edges.push_back(p.y), edges.push_back(top(p));
  for (const Hole& h : holes) {
    QeRect c;
    if (!intersect_rects(h.rect, p, &c) || c.w <= 0 || c.h <= 0) continue;
    inside.push_back(c);
    edges.push_back(c.y), edges.push_back(top(c));
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  std::sort(inside.begin(), inside.end(), [](const QeRect& a, const QeRect& b) { return a.x < b.x; });
  for (size_t e = 0; e + 1 < edges.size(); ++e) {
    const int32_t y0 = edges[e], y1 = edges[e + 1];
    int32_t x = p.x;
    for (const QeRect& c : inside) {
      if (c.y > y0 || top(c) < y1) continue;  // not across this band
      if (c.x > x) out->push_back({x, y0, c.x - x, y1 - y0});
      x = std::max(x, right(c));
    }
    if (x < right(p)) out->push_back({x, y0, right(p) - x, y1 - y0});
  }
}

// The background into r, as it would have been drawn with the rest.
void pay(Hole& h) {
  h.owed = false;
  Plan& p = plan();
  DrawingState& s = drawing_state();
  const DrawingState saved = s;
  const int32_t brush = fill_brush().color;
  // A caller's preset pieces are put aside: the hole has pieces of its own.
  int32_t kept_count = 0;
  QeRect* kept = pieces_preset ? save_visible_rects(&kept_count) : nullptr;
  const int32_t preset = pieces_preset;
  pieces_preset = 0;
  s.origin_x = s.origin_y = 0;
  s.object_area_on = 0;
  set_clip(&h.rect);
  set_clip_on(1);
  fill_area_rec(h.rect, p.colour);
  if (preset) {
    restore_visible_rects(kept, kept ? kept_count : 0);
    mem_free(kept);
  }
  pieces_preset = preset;
  s = saved;
  set_clip(&saved.clip);
  set_clip_on(saved.clip_on);
  fill_brush().color = brush;
}

void pay_owed() {
  Plan& p = plan();
  p.armed = nullptr;
  for (Hole& h : p.holes)
    if (h.owed) pay(h);
  p.any_owed = false;
}

}  // namespace

void plan_background_holes(obj_rec* head, const QeRect& client) {
  Plan& p = plan();
  pay_background_holes();
  if (!head || !sweep_extents(head, &p.extents)) return;
  const int32_t left = client.x, top_edge = client.y + client.h;  // the objects' origin
  for (const Extent& e : p.extents) {
    const obj_rec* o = e.object;
    if (e.overlapped || !fills_own_rect(o, head)) continue;
    Hole h{o, {left + o->x, top_edge + o->y, o->width, o->height}, {}, false};
    if (!intersect_rects(h.full, client, &h.rect) || h.rect.w <= 0 || h.rect.h <= 0) continue;
    p.holes.push_back(h);
  }
  std::sort(p.holes.begin(), p.holes.end(), [](const Hole& a, const Hole& b) { return a.object < b.object; });
  if (!p.holes.empty()) p.head = head, p.filling = true;
}

bool fill_background_around_holes(const obj_rec* head, const QeRect& area, int32_t colour) {
  Plan& p = plan();
  // A second fill of the background reaches the holes after the first, as
  // it would have without them.
  if (p.any_owed) pay_owed();
  if (!p.filling || head != p.head) return false;
  const std::vector<QeRect> pieces = pieces_of(area);
  std::vector<QeRect>& left = p.left;
  left.clear();
  for (const QeRect& piece : pieces) {
    const int32_t whole[4] = {piece.x, piece.y, piece.w, piece.h};
    mark_drawn_rect(whole);  // the objects draw the holes
    cut_out_holes(piece, p.holes, p, &left);
  }
  // The preset list holds a bounded number of pieces: long lists go in turns.
  for (size_t at = 0; at < left.size(); at += size_t(kPieceCapacity)) {
    const size_t n = std::min(left.size() - at, size_t(kPieceCapacity));
    const PresetPieces preset(std::vector<QeRect>(left.begin() + long(at), left.begin() + long(at + n)));
    fill_area_rec(area, colour);
  }
  p.colour = colour;
  for (Hole& h : p.holes) h.owed = true;
  p.any_owed = true;
  return true;
}

void close_background_fill() {
  Plan& p = plan();
  p.filling = false;
  if (!p.any_owed) p.holes.clear(), p.head = nullptr;
}

void arm_background_hole(const obj_rec* o) {
  Plan& p = plan();
  p.armed = nullptr;
  if (!p.any_owed) return;
  auto at = std::lower_bound(p.holes.begin(), p.holes.end(), o,
                             [](const Hole& h, const obj_rec* key) { return h.object < key; });
  if (at != p.holes.end() && at->object == o && at->owed) p.armed = &*at;
}

void settle_background_hole() {
  Plan& p = plan();
  if (p.armed && p.armed->owed) pay(*p.armed);
  p.armed = nullptr;
}

void text_box_meets_hole(const QeRect& box, bool fills_opaquely) {
  Plan& p = plan();
  Hole* h = p.armed;
  if (!h || !h->owed) return;
  p.armed = nullptr;
  const DrawingState& s = drawing_state();
  const bool clip_holds =
      (!s.clip_on || inside(h->rect, s.clip)) && (!s.object_area_on || inside(h->rect, s.object_area));
  const platform::Canvas* canvas = current_canvas();
  const bool plain_copy = canvas && canvas->rop2() == platform::Rop2::Copy && draw_alpha == 255 && draw_transparency == 0 && server_draw_mode == 0 &&
                          !test_state_flag(kFlagNoFills);
  if (fills_opaquely && plain_copy && clip_holds && same(box, h->full)) {
    h->owed = false;
    return;
  }
  pay(*h);
}

bool outlines_cover_edges() {
  const platform::Canvas* canvas = current_canvas();
  if (!canvas || vector_target || cur_shadow_display || server_draw_mode != 0) return false;
  const platform::Pen& pen = canvas->pen();
  return pen.style == platform::PenStyle::Solid && pen.width <= 1 && line_state().width <= 1;
}

void pay_background_holes() {
  Plan& p = plan();
  pay_owed();
  p.holes.clear();
  p.head = nullptr;
  p.filling = false;
}

}  // namespace qe
