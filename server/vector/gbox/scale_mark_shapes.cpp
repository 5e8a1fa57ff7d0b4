#include <algorithm>
#include <cmath>

#include "server/vector/gbox/element_walk.h"
#include "server/vector/gbox/scale_marks.h"
#include "server/vector/gbox/scales.h"

namespace qe {

namespace {
constexpr int32_t kPixel = 256;

// The outline of a mark in its own frame (x along the scale); the count, 0 for none.
int32_t outline(const scale_mark& m, bool ellipse_figure, path_point* o) {
  const int32_t W = m.width >= 2 * kPixel ? m.width - kPixel : m.width;
  const int32_t H = m.width2 >= 2 * kPixel ? m.width2 - kPixel : m.width2;
  const int32_t L = m.length / 2, J = W / 2;
  auto at = [&o](int i, int32_t x, int32_t y) { o[i] = path_point{x, y}; };
  switch (m.kind) {
    case 0:
      if (W < kPixel) return at(0, 0, -L), at(1, 0, L), 2;
      return at(0, -J, -L), at(1, J, -L), at(2, J, L), at(3, -J, L), 4;
    case 1: {
      if (W < kPixel) {
        at(0, -kPixel, -L), at(1, -kPixel, L), at(2, kPixel, -L), at(3, kPixel, L);
        o[1].subpath_flags = kSubpathEnd;
        return 4;
      }
      const int32_t j = std::max(J, kPixel);
      at(0, -(W + j), -L), at(1, -j, -L), at(2, -j, L), at(3, -(W + j), L), at(4, -(W + j), -L);
      at(5, j, -L), at(6, W + j, -L), at(7, W + j, L), at(8, j, L), at(9, j, -L);
      o[4].subpath_flags = kSubpathEnd;
      return 10;
    }
    case 2: {
      const int32_t top = ellipse_figure ? W / 2 : H / 2, bottom = ellipse_figure ? H / 2 : W / 2;
      return at(0, -top, -L), at(1, top, -L), at(2, bottom, L), at(3, -bottom, L), 4;
    }
    case 3: return at(0, 0, -L), at(1, J, 0), at(2, 0, L), at(3, -J, 0), 4;
    case 4: return at(0, -J, -L), at(1, J, L), 2;
    default: return 0;
  }
}

void turn(int32_t angle, int32_t& x, int32_t& y) {
  const double a = angle * M_PI / 180000.0, c = std::cos(a), s = std::sin(a);
  const double nx = x * c - y * s, ny = x * s + y * c;
  x = int32_t(std::lround(nx)), y = int32_t(std::lround(ny));
}
}  // namespace

void draw_scale_mark(display_rec* d, const figure_style& base, const scale_mark& m, const scale_point& p,
                     bool ellipse_figure, bool line_figure) {
  path_point pts[10];
  const int32_t n = outline(m, ellipse_figure, pts);
  if (!n) return;
  int32_t ox = 0, oy = (line_figure ? 1 : -1) * m.offset * kPixel;
  turn(p.angle, ox, oy);
  const bool ellipse = m.kind == 4;
  for (int32_t i = 0; i < n; ++i) {
    if (!ellipse) turn(p.angle, pts[i].x, pts[i].y);
    pts[i].x += ox + p.x, pts[i].y += oy + p.y;
    if (n > 2 && m.kind != 1) pts[i].flags |= kPathClosed;
  }
  figure_style s = base;
  const int32_t colour = m.colour == 255 ? base.pen.index : m.colour;
  if (d) d->color = colour;
  if (m.flags & kMarkShadow) s.effects[0] = m.mark_shadow, s.flags |= kStyleShadow;
  if (m.flags & kMarkFace) s.effects[1] = m.mark_face, s.flags |= kStyleFace;
  const bool as_lines = (n == 2 && !ellipse) || (m.kind == 1 && n == 4);
  if (as_lines) {
    s.pen_width = m.width;
    s.pen.index = colour;
    s.flags |= kStyleOutline;
    if (m.mark_tr != 0 && m.mark_tr != 255) s.pen_tr[0] = m.mark_tr;
    draw_vector_object(d, pts, n, 1, &s);
    return;
  }
  if (m.colour != 254 && m.mark_tr != 255) {
    s.flags |= kStyleFill;
    s.fill.index = colour;
    if (m.mark_tr) s.fill_tr[0] = m.mark_tr;
  }
  if (m.outline_colour != 254 && m.outline_tr != 255 && m.outline_width > 0 &&
      (m.width > 2 * kPixel || m.width2 > 2 * kPixel)) {
    s.flags |= kStyleOutline;
    s.pen.index = m.outline_colour;
    s.pen_width = int32_t(int64_t(m.outline_width) * kPixel * base.view_zoom_num / std::max(base.view_zoom_den, 1));
    if (m.outline_tr) s.pen_tr[0] = m.outline_tr;
  }
  if (ellipse) {
    s.flags |= kStyleRotated | kStyleCentreGiven;
    s.rotate_angle = p.angle;
    s.rotate_centre[0] = p.x + ox, s.rotate_centre[1] = p.y + oy;
  }
  draw_vector_object(d, pts, n, ellipse ? kFigureEllipse : kFigurePoints, &s);
}

}  // namespace qe
