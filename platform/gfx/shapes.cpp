// Canvas: lines and shapes with the selected pen, brush and raster operation.
// Each call builds the coverage of its pen and of its brush (less the pen's),
// then paints each once: brush first, pen on top.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gfx/internal.h"
#include "platform/gfx/raster.h"

namespace qe::platform {
namespace {

using gfx::Coverage;
using gfx::PathShape;

bool wide(const Pen& pen) { return pen.width >= 2; }

// The pen's pixels along a path of device points; returns the dash phase
// after it.
uint64_t trace(const Pen& pen, std::span<const Point> path, PathShape shape, uint64_t phase,
               Coverage& out) {
  if (pen.style == PenStyle::Null || path.empty()) return phase;
  if (wide(pen)) {
    gfx::stroke_wide(path, shape, pen.width, pen.cap, pen.join, out);
    return phase;
  }
  const bool* pattern = gfx::dash_pattern(pen.style);
  for (size_t i = 0; i + 1 < path.size(); ++i)
    phase = gfx::cosmetic_line(path[i], path[i + 1], pattern, phase, out);
  if (shape == PathShape::Closed && path.size() > 1)
    phase = gfx::cosmetic_line(path.back(), path.front(), pattern, phase, out);
  return phase;
}

// The value that inverts every colour bit of a stored pixel, alpha kept.
uint32_t invert_mask(PixelFormat f) {
  switch (f) {
    case PixelFormat::Xrgb8888:
    case PixelFormat::Argb8888:
    case PixelFormat::Argb8888Premul:
    case PixelFormat::Rgb888: return 0x00ffffff;
    case PixelFormat::Rgb565: return 0xffff;
    case PixelFormat::Xrgb1555: return 0x7fff;
    case PixelFormat::Index8:
    case PixelFormat::A8: return 0xff;
    case PixelFormat::A1: return 1;
  }
  return 0;
}

Rect in_order(const Rect& r) {
  return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
          std::max(r.top, r.bottom)};
}

// Adds the box's rows (cut to the coverage's bounds first, so a huge box
// costs its visible rows only).
void add_box(const Rect& box, Coverage& out) {
  const Rect b = box.intersected(out.bounds());
  if (b.empty()) return;
  for (int32_t y = b.top; y < b.bottom; ++y) out.add(y, b.left, b.right);
}

std::vector<Point> device_points(const Canvas& c, std::span<const Point> points) {
  std::vector<Point> d(points.size());
  for (size_t i = 0; i < points.size(); ++i) d[i] = c.to_device(points[i]);
  return d;
}

// Paints the coverage once and marks what it changed.
void paint_coverage(Canvas& c, Coverage& m, uint32_t value, Rop2 op) {
  m.normalize();
  if (m.empty()) return;
  if (c.clip().rect_count() == 1) {
    // The spans are cut to the clip already.
    for (const gfx::Span& s : m.spans()) gfx::rop_row(c.surface(), s.x0, s.y, s.x1 - s.x0, value, op);
    c.surface().mark_damage(m.extent());
    return;
  }
  for (const gfx::Span& s : m.spans()) c.write_span(s.y, s.x0, s.x1, value, op);
  Region damage(c.clip());
  damage.intersect(m.extent());
  c.surface().mark_damage(damage);
}

// Paints a shape: the brush's pixels less the pen's, then the pen's. `fill`
// is only read with a solid brush.
void paint_shape(Canvas& c, Coverage& fill, Coverage& pen) {
  pen.normalize();
  if (c.brush().style == BrushStyle::Solid) {
    fill.normalize();
    fill.subtract(pen);
    paint_coverage(c, fill, c.pixel_value(c.brush().color), c.rop2());
  }
  paint_coverage(c, pen, c.pixel_value(c.pen().color), c.rop2());
}

// A cosmetic segment as a box, its last pixel left out; false when the
// segment is neither horizontal nor vertical.
bool segment_box(Point a, Point b, Rect* box) {
  if (a.y == b.y) {
    *box = a.x <= b.x ? Rect{a.x, a.y, b.x, sat_add(a.y, 1)} : Rect{sat_add(b.x, 1), a.y, sat_add(a.x, 1), sat_add(a.y, 1)};
    return true;
  }
  if (a.x == b.x) {
    *box = a.y <= b.y ? Rect{a.x, a.y, sat_add(a.x, 1), b.y} : Rect{a.x, sat_add(b.y, 1), sat_add(a.x, 1), sat_add(a.y, 1)};
    return true;
  }
  return false;
}

// A frame's sides are boxes one pixel wide: on 32-bit surfaces their rows are
// stored here rather than through a call per row.
void fill_box(Surface& s, const Rect& b, uint32_t value) {
  if (bits_per_pixel(s.format()) != 32) {
    for (int32_t y = b.top; y < b.bottom; ++y) gfx::fill_row(s, b.left, y, int32_t(b.width()), value);
    return;
  }
  const size_t stride = s.stride(), n = size_t(b.width());
  uint8_t* row = s.row(b.top) + size_t(b.left) * 4;
  for (int32_t y = b.top; y < b.bottom; ++y, row += stride)
    for (size_t i = 0; i < n; ++i) std::memcpy(row + i * 4, &value, 4);
}

// Frames are mostly solid lines along the axes copied under one clip
// rectangle: each segment is filled as a box (a pixel two segments share
// takes the same value twice). False, with nothing drawn, for any other path.
bool paint_axis_lines(Canvas& c, std::span<const Point> path) {
  constexpr size_t kMaxSegments = 16;
  if (c.pen().style != PenStyle::Solid || wide(c.pen()) || c.rop2() != Rop2::Copy || c.clip().rect_count() != 1 ||
      path.size() > kMaxSegments + 1)
    return false;
  Rect boxes[kMaxSegments];
  for (size_t i = 0; i + 1 < path.size(); ++i)
    if (!segment_box(path[i], path[i + 1], &boxes[i])) return false;
  const Rect clip = c.clip().bounds();
  const uint32_t value = c.pixel_value(c.pen().color);
  Rect extent{};
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const Rect b = boxes[i].intersected(clip);
    if (b.empty()) continue;
    fill_box(c.surface(), b, value);
    extent = extent.empty() ? b
                            : Rect{std::min(extent.left, b.left), std::min(extent.top, b.top),
                                   std::max(extent.right, b.right), std::max(extent.bottom, b.bottom)};
  }
  if (!extent.empty()) c.surface().mark_damage(extent);
  return true;
}

}  // namespace

void Canvas::move_to(Point p) {
  position_ = p;
  pen_phase_ = 0;
}

void Canvas::line_to(Point p) {
  const Point path[2] = {to_device(position_), to_device(p)};
  position_ = p;
  Coverage pen(clip_.bounds());
  pen_phase_ = trace(pen_, path, PathShape::Open, pen_phase_, pen) % gfx::kPatternPeriod;
  paint_coverage(*this, pen, pixel_value(pen_.color), rop2_);
}

void Canvas::polyline(std::span<const Point> points) {
  if (points.size() < 2 || pen_.style == PenStyle::Null) return;
  const std::vector<Point> path = device_points(*this, points);
  if (paint_axis_lines(*this, path)) return;
  Coverage pen(clip_.bounds());
  trace(pen_, path, PathShape::Open, 0, pen);
  paint_coverage(*this, pen, pixel_value(pen_.color), rop2_);
}

void Canvas::polygon(std::span<const Point> points) {
  if (points.size() < 2) return;
  const std::vector<Point> path = device_points(*this, points);
  Coverage pen(clip_.bounds()), fill(clip_.bounds());
  trace(pen_, path, PathShape::Closed, 0, pen);
  if (brush_.style == BrushStyle::Solid) gfx::fill_polygon(std::span<const Point>(path), fill);
  paint_shape(*this, fill, pen);
}

void Canvas::rectangle(const Rect& box) {
  const Rect b = to_device(in_order(box));
  if (b.empty()) return;
  Coverage pen(clip_.bounds()), fill(clip_.bounds());
  const Point corners[4] = {
      {b.left, b.top}, {b.right - 1, b.top}, {b.right - 1, b.bottom - 1}, {b.left, b.bottom - 1}};
  trace(pen_, corners, PathShape::Closed, 0, pen);
  // Inside the outline, or all of the box without one.
  const bool outlined = pen_.style != PenStyle::Null;
  if (brush_.style == BrushStyle::Solid)
    add_box(outlined ? Rect{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1} : b, fill);
  paint_shape(*this, fill, pen);
}

void Canvas::ellipse(const Rect& box) {
  const Rect b = to_device(in_order(box));
  if (b.empty()) return;
  Coverage pen(clip_.bounds()), fill(clip_.bounds());
  const bool outlined = pen_.style != PenStyle::Null;
  if (outlined)
    gfx::ellipse_outline(b, nullptr, wide(pen_) ? nullptr : gfx::dash_pattern(pen_.style),
                         pen_.width, pen);
  if (brush_.style == BrushStyle::Solid) {
    gfx::ellipse_interior(b, fill);
    if (!outlined) gfx::ellipse_outline(b, nullptr, nullptr, 1, fill);
  }
  paint_shape(*this, fill, pen);
}

void Canvas::arc(const Rect& box, Point start, Point end) {
  const Rect b = to_device(in_order(box));
  if (b.empty() || pen_.style == PenStyle::Null) return;
  const gfx::ArcRays rays{to_device(start), to_device(end)};
  Coverage pen(clip_.bounds());
  gfx::ellipse_outline(b, &rays, wide(pen_) ? nullptr : gfx::dash_pattern(pen_.style), pen_.width,
                       pen);
  paint_coverage(*this, pen, pixel_value(pen_.color), rop2_);
}

void Canvas::focus_rect(const Rect& box) {
  const Rect b = to_device(in_order(box));
  if (b.empty()) return;
  Coverage border(clip_.bounds());
  add_box({b.left, b.top, b.right, b.top + 1}, border);
  add_box({b.left, b.bottom - 1, b.right, b.bottom}, border);
  add_box({b.left, b.top, b.left + 1, b.bottom}, border);
  add_box({b.right - 1, b.top, b.right, b.bottom}, border);
  border.normalize();
  if (border.empty()) return;
  const uint32_t invert = invert_mask(surface_->format());
  for (const gfx::Span& s : border.spans())
    for (int32_t x = s.x0 + ((s.x0 + s.y) & 1); x < s.x1; x += 2)
      write_span(s.y, x, x + 1, invert, Rop2::Xor);
  Region damage(clip_);
  damage.intersect(border.extent());
  surface_->mark_damage(damage);
}

}  // namespace qe::platform
