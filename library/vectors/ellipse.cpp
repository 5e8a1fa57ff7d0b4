// Ellipse outlines for the vector code: one octant of a circle by a midpoint
// walk, mirrored and scaled to the ellipse. The outline runs from the top
// point through the right half and back through the left half to the top.
#include <algorithm>
#include <vector>

#include "library/core/heap.h"
#include "library/vectors/graphic.h"

namespace {

using Point = qe_ellipse_point;

Point at(int x, int y) { return {x, y, 0}; }
Point swapped(const Point& p) { return at(p.y, p.x); }

// The octant from the top, points 1..q (point 0 repeats the top); q.
int octant(Point* p, int r) {
  p[0] = p[1] = at(0, r);
  int q = 1;
  if (r < 1) {
    p[1] = at(0, 0);
  } else if (r == 1) {
    p[1] = at(0, 1);
  } else if (r == 2) {
    p[2] = at(1, 1);
    q = 2;
  } else {
    int d;
    if (r > 16) {
      d = 3 - 3 * r;
    } else {
      const int k = 2 * (r + (r & 1));
      d = r < 7 ? 3 - k : -3 - k;
      if (r >= 10) d -= 8;
      if (r >= 14) d -= 16;
    }
    for (int x = 0, y = r;;) {
      ++x;
      if (d < 0) {
        d += 4 * x + 6;
      } else {
        d += 4 * (x - y) + 10;
        --y;
      }
      if (x > y) break;
      p[++q] = at(x, y);
      if (x >= y) break;
    }
  }
  return q;
}

// The quarter from the octant; m.
int quarter(Point* p, int q) {
  if (p[q].x == p[q].y) {
    for (int i = 1; i < q; ++i) p[q + i] = swapped(p[q - i]);
    return 2 * q - 1;
  }
  for (int i = 1; i <= q; ++i) p[q + i] = swapped(p[q + 1 - i]);
  return 2 * q;
}

// Figures below 4 pixels on a side, written from point 0; their count, or
// -1 when the size has no such figure.
int small_figure(Point* p, int w, int h) {
  int n = 0;
  if (w == 2 || w == 3) {
    const int y0 = h / 2 + (h & 1) - 1;
    for (int i = 0; i < h - h / 4; ++i) p[n++] = at(i >= h / 4 ? (w & 1) : 0, y0 - i);
    return n;
  }
  if (h == 2) {
    for (int x = -(w / 4); x <= w / 2 + (w & 1) - 1; ++x) p[n++] = at(x, 0);
    return n;
  }
  if (h == 3) {
    const int k = (w & 1) + w / 4, last = w / 2 + (w & 1) - 1;
    for (int i = 0; i < k; ++i) p[n++] = at(i, 1);
    for (int i = k; i <= last; ++i) p[n++] = at(i, 0);
    for (int i = 0; i < k; ++i) p[n++] = at(last - i, -1);
    return n;
  }
  return 0;
}

// Scales the smaller dimension and drops points equal to their successor; m.
int scale(Point* p, int m, int w, int h) {
  for (int i = 0; i <= m; ++i) {
    if (h < w) p[i].y = p[i].y * (h & ~1) / (w & ~1);
    else p[i].x = p[i].x * (w & ~1) / (h & ~1);
  }
  int kept = 0;
  for (int i = 1; i <= m; ++i)
    if (i == m || p[i].x != p[i + 1].x || p[i].y != p[i + 1].y) p[++kept] = p[i];
  return kept;
}

// The right half from the quarter; n.
int half(Point* p, int m, int h) {
  if (!(h & 1)) {
    for (int i = 1; i <= m; ++i) p[m + i] = at(p[m + 1 - i].x, -p[m + 1 - i].y - 1);
    return 2 * m;
  }
  p[m + 1] = at(p[m].x, 0);
  for (int i = 1; i <= m; ++i) ++p[i].y;
  for (int i = 1; i <= m; ++i) p[m + 1 + i] = at(p[m + 1 - i].x, -p[m + 1 - i].y);
  return 2 * m + 1;
}

}  // namespace

QE_API qe_ellipse_point* qe_calculate_ellipse(int w, int h, int* count) {
  int none = 0;
  if (!count) count = &none;
  *count = 0;
  if (w < 0 || h < 0) return nullptr;
  const int c = std::max(w, h) / 2, r = c - 1;
  const long room = 2 * (long(std::max(4 * c, 100)) + 1);
  auto* p = static_cast<Point*>(qe_alloc(room * long(sizeof(Point))));
  if (!p) return nullptr;
  if (r < 1 && w == 3 && h == 3) {
    p[0] = at(0, 0), p[1] = at(0, 1), p[2] = at(1, 0);
    *count = 3;
    return p;
  }
  int m = quarter(p, octant(p, r));
  if (w != h) {
    if (w < 4 || h < 4) {
      *count = small_figure(p, w, h);
      return p;
    }
    m = scale(p, m, w, h);
  }
  int n = half(p, m, h);
  if (w & 1) {
    for (int i = 1; i <= n; ++i) ++p[i].x;
    p[0] = at(0, p[1].y);
    p[n + 1] = at(0, p[n].y);
    n += 2;
  }
  for (int i = 0; i < n; ++i) p[n + i] = at(-p[n - 1 - i].x, p[n - 1 - i].y);
  *count = 2 * n;
  return p;
}
