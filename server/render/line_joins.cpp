#include "server/render/line_joins.h"

#include <algorithm>
#include <cstring>

#include "library/files/dirs.h"
#include "server/forms/draw_env.h"
#include "server/objects/object.h"
#include "server/render/line_objects.h"
#include "server/render/object_colors.h"
#include "server/render/standin_vector_lines.h"
#include "server/render/visible_pieces.h"
#include "server/vector/cover_rects.h"

namespace qe {
namespace {

constexpr int32_t kUnit = 100;  // vector coordinates per pixel
constexpr int32_t kEndJoin = 11, kEndExtend = 0;
constexpr uint8_t kRuntimeRgb = 0x1;

// The settings bytes of a vector line, from v_length on.
const uint8_t* settings(const obj_rec* o) { return reinterpret_cast<const uint8_t*>(&o->v_length); }

uint32_t end_word(const obj_rec* o) {
  uint32_t w = 0;
  std::memcpy(&w, &o->hotkey, sizeof w);
  return w;
}
int32_t start_style(const obj_rec* o) { return int32_t(end_word(o) >> 20 & 0xff); }
int32_t end_style(const obj_rec* o) { return int32_t(end_word(o) >> 12 & 0xff); }

bool horizontal(const obj_rec* o) { return o->typ == QE_H_LINE; }
line_point start_of(const obj_rec* o) { return {o->x * kUnit, o->y * kUnit}; }
line_point end_of(const obj_rec* o) {
  return horizontal(o) ? line_point{(o->x + o->width) * kUnit, o->y * kUnit}
                       : line_point{o->x * kUnit, (o->y + o->height) * kUnit};
}
bool same(line_point a, line_point b) { return a.x == b.x && a.y == b.y; }

// One unit from `at` towards `to`.
line_point towards(line_point at, line_point to) {
  const auto step = [](int32_t a, int32_t b) { return a < b ? kUnit : a > b ? -kUnit : 0; };
  return {at.x + step(at.x, to.x), at.y + step(at.y, to.y)};
}

std::vector<obj_rec*> partners(obj_rec* o) {
  std::vector<obj_rec*> out;
  if (o->group == 0) return out;
  for (obj_rec* p = tree_head(o) + 1; p->typ != QE_END_OF_TREE; ++p)
    if (p != o && (p->typ == QE_H_LINE || p->typ == QE_V_LINE) && p->group == o->group &&
        p->refer_to_obj == o->refer_to_obj && p->refer_to_nr == o->refer_to_nr)
      out.push_back(p);
  return out;
}

struct Bend {
  line_point p[3];
};

// Partners of the other type that cross strictly inside the line and touch
// it with one end: a bend out towards each.
std::vector<Bend> crossings(obj_rec* o, const std::vector<obj_rec*>& others) {
  std::vector<Bend> bends;
  const line_point s = start_of(o), e = end_of(o);
  for (obj_rec* p : others) {
    if (horizontal(p) == horizontal(o)) continue;
    const line_point ps = start_of(p), pe = end_of(p);
    const bool h = horizontal(o);
    const int32_t along = h ? ps.x : ps.y, line = h ? s.y : s.x;
    if (along <= (h ? s.x : s.y) || along >= (h ? e.x : e.y)) continue;
    const int32_t a = h ? ps.y : ps.x, b = h ? pe.y : pe.x;
    if (a != line && b != line) continue;
    const line_point at = h ? line_point{along, line} : line_point{line, along};
    const line_point far = a == line ? pe : ps;
    bends.push_back({{at, towards(at, far), at}});
  }
  return bends;
}

void sort_bends(std::vector<Bend>& bends, bool by_x) {
  if (bends.size() * 3 <= 5) return;
  qe_sort(bends.data(), int(bends.size()), int(sizeof(Bend)), by_x ? compare_x : compare_y);
}

int32_t derived_width(int32_t pen, int32_t percent) {
  int32_t w = pen * percent / 400;
  if (percent >= 91) {
    if (pen == 2) w = 1;
    else if (pen == 3) w = 2;
    else if (pen >= 4 && pen <= 7) w = 3;
    else if (pen >= 8 && pen <= 11) w = 4;
  }
  if (percent == 100) ++w;
  return w;
}

vector_element element(uint8_t code, uint8_t p1, uint8_t p2, uint8_t p3, int32_t v1, int32_t v2) {
  vector_element e{};
  e.code = code, e.p1 = p1, e.p2 = p2, e.p3 = p3, e.value1 = v1, e.value2 = v2;
  return e;
}

bool is_arrow_end(int32_t style) { return style >= 5 && style <= 9; }

// The square of the pen width around an end point, in window pixels.
QeRect end_square(line_point p, int32_t pen) {
  const int32_t side = std::max(pen, 1);
  return {p.x / kUnit - side / 2, p.y / kUnit - side / 2, side, side};
}

// The box drawn again inside `r` only (window coordinates).
void draw_clipped_to(obj_rec* o, const line_gbox& box, const QeRect& r) {
  DrawingState& s = drawing_state();
  const QeRect saved = s.clip;
  const int32_t was_on = s.clip_on;
  QeRect c{r.x + s.origin_x, r.y + s.origin_y, r.w, r.h};
  if (was_on && !intersect_rects(c, saved, &c)) return;
  set_clip(&c);
  (void)set_clip_on(1);
  (void)draw_g_obj(o, box, 0, 0, 1000000);
  s.clip = saved;
  (void)set_clip_on(was_on);
  reselect_clip();
}

}  // namespace

int compare_x(const void* a, const void* b) {
  const int32_t x = static_cast<const line_point*>(a)->x, y = static_cast<const line_point*>(b)->x;
  return x < y ? -1 : x > y ? 1 : 0;
}

int compare_y(const void* a, const void* b) {
  const int32_t x = static_cast<const line_point*>(a)->y, y = static_cast<const line_point*>(b)->y;
  // Rows count upwards: the topmost bend comes first.
  return x > y ? -1 : x < y ? 1 : 0;
}

std::vector<line_point> joined_line_points(obj_rec* o) {
  const std::vector<obj_rec*> others = partners(o);
  const line_point s = start_of(o), e = end_of(o);
  std::vector<line_point> pts;
  // The start: a corner with a partner ending there, or extended backwards.
  if (start_style(o) == kEndJoin) {
    for (obj_rec* p : others) {
      if (horizontal(p) == horizontal(o)) continue;
      if (same(start_of(p), s) || same(end_of(p), s)) {
        pts.push_back(towards(s, same(start_of(p), s) ? end_of(p) : start_of(p)));
        break;
      }
    }
    pts.push_back(s);
  } else if (start_style(o) == kEndExtend) {
    pts.push_back(towards(s, {2 * s.x - e.x, 2 * s.y - e.y}));
  } else {
    pts.push_back(s);
  }
  std::vector<Bend> bends = crossings(o, others);
  sort_bends(bends, horizontal(o));
  for (const Bend& b : bends) pts.insert(pts.end(), std::begin(b.p), std::end(b.p));
  // The end: a corner with a partner starting there, or extended onwards.
  if (end_style(o) == kEndExtend) {
    pts.push_back(towards(e, {2 * e.x - s.x, 2 * e.y - s.y}));
  } else {
    pts.push_back(e);
    if (end_style(o) == kEndJoin)
      for (obj_rec* p : others)
        if (horizontal(p) != horizontal(o) && same(start_of(p), e)) {
          pts.push_back(towards(e, end_of(p)));
          break;
        }
  }
  return pts;
}

line_gbox build_line_gbox(const obj_rec* o, const line_point* points, int32_t count) {
  line_gbox box;
  if (!o || !points || count < 1) return box;
  const uint8_t* b = settings(o);
  const uint8_t pen_colour = o->color == 0xff ? 0 : o->color;
  const int32_t pen = std::max<int32_t>(b[0], 1);
  const int32_t percent = b[3] ? b[3] : 100;
  std::vector<vector_element>& e = box.elements;
  e.push_back(element(QE_GPOS_POLYLINE, pen_colour, 128, 0, points[0].x, points[0].y));
  e.push_back(element(QE_GLINEATTR, 0, 0, 0, int32_t(end_word(o)), pen));
  e.push_back(element(9, 0, 0, 0, 0, 0));
  // Direction in 1/1000 degree; bit 7 turns it by half a turn.
  const int32_t direction = int32_t(b[7]) * 360000 / 256;
  const int32_t opposite = (b[7] & 0x80) ? direction - 180000 : direction + 180000;
  e.push_back(element(43, b[1], b[2], uint8_t(percent), derived_width(pen, percent) * (b[4] ? b[4] : 1), b[6]));
  e.push_back(element(44, b[9], b[10], b[11], direction, opposite));
  if (runtime_color_flags(o) & kRuntimeRgb) {  // pen and second colour as blue, green, red
    const uint8_t* c = o->storage;
    const auto rgb = [](const uint8_t* bgr) { return int32_t(uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0]); };
    e.push_back(element(45, 0, 0, 0, rgb(c + 1), rgb(c + 4)));
  }
  for (int32_t i = 1; i < count; ++i) e.push_back(element(QE_GLINE, 0, pen_colour, 0, points[i].x, points[i].y));
  int32_t x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
  for (int32_t i = 1; i < count; ++i) {
    x0 = std::min(x0, points[i].x), x1 = std::max(x1, points[i].x);
    y0 = std::min(y0, points[i].y), y1 = std::max(y1, points[i].y);
  }
  const int32_t half = (pen + 1) / 2;
  box.outer = {x0 / kUnit - half, y0 / kUnit - half, (x1 - x0) / kUnit + 2 * half, (y1 - y0) / kUnit + 2 * half};
  return box;
}

void draw_joined_line(obj_rec* o) {
  if (!o) return;
  const std::vector<line_point> pts = joined_line_points(o);
  const line_gbox box = build_line_gbox(o, pts.data(), int32_t(pts.size()));
  if (box.elements.empty()) return;
  // Arrow ends draw on their own, each in its square of the pen width.
  const int32_t pen = std::max<int32_t>(settings(o)[0], 1);
  std::vector<QeRect> arrows;
  if (is_arrow_end(start_style(o))) arrows.push_back(end_square(pts.front(), pen));
  if (is_arrow_end(end_style(o))) arrows.push_back(end_square(pts.back(), pen));
  // The object covers the polyline while it draws, then is itself again.
  const Object stored = *o;
  o->x = box.outer.x, o->y = box.outer.y, o->width = box.outer.w, o->height = box.outer.h;
  {
    std::vector<CoverSaved*> covers;
    for (const QeRect& a : arrows) {
      const QeRect screen{a.x + draw_origin_x(), a.y + draw_origin_y(), a.w, a.h};
      if (CoverSaved* c = push_cover_rects(&screen)) covers.push_back(c);
    }
    (void)draw_g_obj(o, box, 0, 0, 1000000);
    for (auto c = covers.rbegin(); c != covers.rend(); ++c) pop_cover_rects(*c);
  }
  for (const QeRect& a : arrows) draw_clipped_to(o, box, a);
  static_cast<Object&>(*o) = stored;
}

}  // namespace qe
