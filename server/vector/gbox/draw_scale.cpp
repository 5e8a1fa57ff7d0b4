#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "server/render/draw_state.h"
#include "server/text/font_cache.h"
#include "server/vector/geometry.h"
#include "server/vector/gbox/element_walk.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/scale_marks.h"
#include "server/vector/gbox/scales.h"
#include "server/win32/text_metrics.h"

namespace qe {

namespace {
constexpr int32_t kPixel = 256;

struct Ratio {
  int32_t num, den;
  int32_t apply(int32_t v) const {
    if (num && std::abs(v) < 0x7fffffff / std::abs(num)) return int32_t(int64_t(v) * num / den);
    return int32_t(v * (double(num) / den));
  }
};

Ratio reduced(int32_t num, int32_t den) {
  while (std::abs(num) > 0xffff && std::abs(den) >= 2) num /= 2, den /= 2;
  return Ratio{num, den ? den : 1};
}

// (x, y) turned by `angle` (1/1000 degree, the direction polar_offset takes).
void turn(int32_t angle, int32_t& x, int32_t& y) {
  const double a = angle * M_PI / 180000.0, c = std::cos(a), s = std::sin(a);
  const double nx = x * c - y * s, ny = x * s + y * c;
  x = int32_t(std::lround(nx)), y = int32_t(std::lround(ny));
}

struct Thinning {
  bool minor_labels_hidden = false, minor_marks_dropped = false;
  bool medium_labels_hidden = false, medium_marks_dropped = false;
};

class ScaleDrawer {
 public:
  ScaleDrawer(display_rec* d, figure_style* vs, scale_point_list* l, int32_t type)
      : d_(d), vs_(vs), l_(l), type_(type), rx_(reduced(vs->zoom_x_num, vs->zoom_x_den)),
        ry_(reduced(vs->zoom_y_num, vs->zoom_y_den)) {
    read_scale_definition(l->scale, l->count, vs, &def_);
    line_figure_ = type == 1 || type == kFigurePoints;
  }
  void run();

 private:
  int32_t distance(int32_t i, int32_t j) const {
    const scale_point &a = l_->points[i], &b = l_->points[j];
    const GeoPoint p{rx_.apply(a.x), ry_.apply(a.y)}, q{rx_.apply(b.x), ry_.apply(b.y)};
    return point_distance(&p, &q);
  }
  static int32_t widest(const scale_mark& m) { return std::max({m.mark_limit * kPixel, 2 * m.width, 2 * m.width2}); }
  void assign_levels();
  void thin_out();
  void draw_mark(const scale_mark& m, const scale_point& p);
  void draw_label(const scale_mark& m, int32_t index);
  std::u16string label_text(int32_t index) const;
  figure_style fresh_copy() const;
  int32_t device_font_size(int32_t size) const;
  void merge_touched();

  display_rec* d_;
  figure_style* vs_;
  scale_point_list* l_;
  int32_t type_;
  Ratio rx_, ry_;
  scale_definition def_{};
  bool line_figure_ = false;
  Thinning thin_;
  int32_t font_size_ = -1, font_type_ = -1;
  gbox_element_box* element_box_ = nullptr;  // the figure's box, grown by marks and labels
};

void ScaleDrawer::assign_levels() {
  if (!def_.medium) return;
  const int32_t major = (def_.medium + 1) * (def_.minor + 1);
  for (int32_t i = 0; i < l_->count; ++i) {
    if (i % major == 0) l_->points[i].level = 2;
    else if (def_.minor && i % (def_.minor + 1) == 0) l_->points[i].level = 1;
  }
}

void ScaleDrawer::thin_out() {
  if (!(def_.options & kScaleThinOut)) return;
  const int64_t s = l_->count >= 2 ? distance(0, 1) : 0;
  const scale_mark &major = def_.marks[0], &medium = def_.marks[1], &minor = def_.marks[2];
  if (def_.minor) {
    thin_.minor_labels_hidden = s < int64_t(minor.label_limit) * kPixel;
    thin_.minor_marks_dropped = s < widest(minor);
    const int64_t s1 = s * (def_.minor + 1);
    thin_.medium_labels_hidden = s1 < int64_t(medium.label_limit) * kPixel;
    thin_.medium_marks_dropped = s1 < widest(medium) && thin_.minor_marks_dropped;
  }
  const int32_t period = (def_.medium + 1) * (def_.minor + 1);
  if (type_ == kFigureEllipse || !thin_.minor_marks_dropped || period >= l_->count) return;
  const int64_t s2 = distance(0, period);
  if (s2 >= int64_t(major.label_limit) * kPixel) return;
  thin_.medium_marks_dropped = true;
  if (l_->count <= 1) return;
  thin_.medium_labels_hidden = s2 < int64_t(5) * medium.font_size * kPixel;
  for (int32_t i = 1; i < l_->count; ++i) {
    scale_point& p = l_->points[i];
    if (p.level == 2) p.level = (i / period) % 10 == 0 ? 2 : 1;
    else p.level = kScaleHidden;
  }
}

void ScaleDrawer::merge_touched() {
  if (!element_box_) return;
  const bounding_box& t = *d_->changed_box;
  gbox_element_box& b = *element_box_;
  b.x0 = std::min(b.x0, t.x0), b.x1 = std::max(b.x1, t.x1);
  b.y0 = std::min(b.y0, t.y0), b.y1 = std::max(b.y1, t.y1);
}

void ScaleDrawer::run() {
  if ((vs_->flags & kStyleElementBoxes) && vs_->element_boxes && vs_->current_element >= 0 && d_ && d_->changed_box)
    element_box_ = &vs_->element_boxes[vs_->current_element];
  assign_levels();
  thin_out();
  const scale_point &first = l_->points[0], &last = l_->points[l_->count - 1];
  const bool closed = l_->count > 1 && first.x == last.x && first.y == last.y;
  for (int32_t i = 0; i < l_->count; ++i) {
    const scale_point& p = l_->points[i];
    if (p.level == kScaleHidden) continue;
    int32_t style = 0;
    bool labels_hidden = false;
    if (def_.medium && p.level != 2) {
      if (p.level == 1 || !def_.minor) {
        if (thin_.medium_marks_dropped) continue;
        style = 1, labels_hidden = thin_.medium_labels_hidden;
      } else {
        if (thin_.minor_marks_dropped) continue;
        style = 2, labels_hidden = thin_.minor_labels_hidden;
      }
    }
    if (style >= def_.mark_count) continue;
    const scale_mark& m = def_.marks[style];
    if (!(closed && i == l_->count - 1)) draw_mark(m, p), merge_touched();
    if (!(m.flags & kMarkLabels) || labels_hidden) continue;
    if ((i == 0 && (m.flags & kMarkNoFirstLabel)) || (i == l_->count - 1 && (m.flags & kMarkNoLastLabel))) continue;
    draw_label(m, i);
    merge_touched();
  }
  if (element_box_) {
    const gbox_element_box& b = *element_box_;
    *d_->changed_box = bounding_box{b.x0, b.x1, b.y0, b.y1};
  }
}

figure_style ScaleDrawer::fresh_copy() const {
  figure_style s = *vs_;
  s.flags = vs_->flags & kStyleBounded;
  s.scale = nullptr;
  s.element_boxes = nullptr;
  s.text_chars = nullptr;
  s.transform_flags |= kModeFineCoords;
  s.draw_flags = kDrawScaleParts | (d_ && d_->changed_box ? kDrawRefreshRect : 0);
  return s;
}
// The y ratio's size, no larger than a bounded figure's y bound allows.
int32_t ScaleDrawer::device_font_size(int32_t size) const {
  const int32_t stretched = ry_.apply(size);
  const int32_t* b = vs_->bound_ratio;
  if (!(vs_->flags & kStyleBounded) || b[2] <= 0 || b[3] <= 0) return stretched;
  return std::min(stretched, reduced(b[2], b[3]).apply(size));
}

void ScaleDrawer::draw_mark(const scale_mark& m, const scale_point& p) {
  figure_style s = fresh_copy();
  draw_scale_mark(d_, s, m, p, type_ == kFigureEllipse, line_figure_);
}

std::u16string ScaleDrawer::label_text(int32_t index) const {
  if (index == 0) return def_.raw_first;
  if (!def_.step_mode && index == def_.total) return def_.raw_last;
  if (!def_.has_values || def_.first == def_.last) return u"";
  const double v = def_.step_mode ? def_.first + index * def_.increment
                                  : def_.first + (def_.last - def_.first) * index / def_.total;
  return format_scale_label(v, def_.decimals, def_.first_decimals > 0 && def_.last_decimals > 0, def_.unit);
}

void ScaleDrawer::draw_label(const scale_mark& m, int32_t index) {
  const scale_point& p = l_->points[index];
  const std::u16string text = label_text(index);
  const bool device = vs_->transform_flags & kModeDeviceSpace;
  // Font first: the label box is measured in it.
  FontState& fs = font_state();
  int32_t size = m.font_size;
  if (device) size = std::min(device_font_size(size), 200);
  const int32_t type = m.font == -1 ? fs.type : m.font;
  if (size != font_size_ || type != font_type_) {
    font_size_ = size, font_type_ = type;
    LoadFont(std::max(size, 8), nullptr, type);
    fs.height = size, fs.type = type;
  }
  // Gap between mark and label: one pixel, widened with an enlarging zoom.
  const int32_t extent = std::max({m.width, m.width2, kPixel}) / 2;
  const bool vertical = l_->count >= 3 && l_->points[0].x == l_->points[1].x && l_->points[1].x == l_->points[2].x;
  int32_t gap = kPixel;
  if (vertical && ry_.num > ry_.den) gap = ry_.apply(kPixel);
  else if (rx_.num > rx_.den) gap = rx_.apply(kPixel);
  int32_t b = m.label_align == 0 ? extent + gap : m.label_align == 1 ? -extent : 0;
  if (m.kind == 1) b *= 3;
  int32_t ax = b, ay = (line_figure_ ? 1 : -1) * m.label_offset * kPixel;
  turn(p.angle, ax, ay);
  figure_style s = fresh_copy();
  int32_t px = p.x, py = p.y;
  if (!device) {
    px = rx_.apply(px), py = ry_.apply(py);
    s.view_offset[0] = rx_.apply(s.view_offset[0]), s.view_offset[1] = ry_.apply(s.view_offset[1]);
    s.zoom_x_num = s.zoom_x_den = s.zoom_y_num = s.zoom_y_den = 1;
    s.stretch_num = s.stretch_den = 1;
    s.view_zoom_num = 256, s.view_zoom_den = 1;
    s.scale_x = s.scale_y = 1.0, s.scale_x_256 = 1.0 / 256;
    s.coord_limit = 0x7fffffff;
  }
  ax += px, ay += py;
  const int32_t w = int32_t(std::min<int64_t>(int64_t(text_width(text.c_str())) * kPixel, 0x3fffffff));
  const int32_t x0 = m.label_align == 0 ? ax : m.label_align == 1 ? ax - w : ax - w / 2;
  path_point box[4] = {{x0, ay - 5000}, {x0 + w, ay - 5000}, {x0 + w, ay + 5000}, {x0, ay + 5000}};
  s.text_chars = text.c_str();
  s.text_align = m.label_align;
  s.rotate_centre[0] = ax, s.rotate_centre[1] = ay;
  s.flags |= kStyleText | kStyleRotated | kStyleCentreGiven;
  int64_t angle = m.rotation_mode ? m.rotation_angle : p.angle;
  if (!m.rotation_mode && type_ == kFigureEllipse && !(def_.options & kScaleReversed)) angle += 180000;
  if (m.rotation_mode && m.rotation_angle == 0) s.flags &= ~kStyleRotated;
  s.rotate_angle = int32_t(((angle % 360000) + 360000) % 360000);
  s.text.index = m.label_colour == 255 ? vs_->pen.index : m.label_colour;
  if (m.label_tr != 0 && m.label_tr != 255) s.text_tr[0] = m.label_tr;
  if (m.flags & kMarkLabelShadow) s.effects[0] = m.label_shadow, s.flags |= kStyleShadow;
  if (m.flags & kMarkLabelFace) s.effects[1] = m.label_face, s.flags |= kStyleFace;
  display_rec* target = vector_target;
  vector_target = d_;
  draw_vector_object(d_, box, 4, kFigurePoints, &s);
  vector_target = target;
}
}  // namespace

void draw_scale(display_rec* d, figure_style* vs, scale_point_list* list, int32_t figure_type) {
  if (!vs || !list || !list->scale || !list->points || list->count <= 0) return;
  ScaleDrawer(d, vs, list, figure_type).run();
}

}  // namespace qe
