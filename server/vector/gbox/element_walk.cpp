#include "server/vector/gbox/element_walk.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "server/core/memory.h"
#include "server/objects/gbox_images.h"
#include "server/objects/lookup.h"
#include "server/render/draw_state.h"
#include "server/text/text_output.h"
#include "server/forms/standin_forms.h"
#include "server/vector/gbox/attr_eval.h"
#include "server/vector/gbox/clip_lists.h"
#include "server/vector/gbox/draw_passes.h"
#include "server/vector/gbox/draw_setup.h"
#include "server/vector/gbox/element_images.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/render_caches.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/scratch.h"

// The client library's image API after the server's headers.
#include "library/core/heap.h"
#include "library/core/modules.h"
#include "library/images/bitmap.h"

namespace qe {
namespace {

inline constexpr int32_t kPointStep = 1000;
inline constexpr int kFlagMeasuring = 70, kFlagDrawingImage = 232;
// Key-frame attributes of a single figure's size and end points.
inline constexpr int kAttrWidth = 7, kAttrHeight = 8, kAttrFirstX = 47, kAttrFirstY = 48, kAttrSecondX = 49,
                     kAttrSecondY = 50;
// A POS_POLYLINE's byte 2: the path of an animation, and its outline is shown when marked.
inline constexpr uint8_t kElemPathFlag = 0x10, kElemOutlined = 0x04;
// Byte 2 of a ROTATE_POS or of a list's last LINE: coordinates not relative to the group.
inline constexpr uint8_t kElemAbsolute = 0x8;
inline constexpr int32_t kFullTurn = 360000;
inline constexpr uint32_t kFigureFlags = 0x10 | 0x100 | 0x1000 | 0xf0000;
// The box around a marked or named group.
inline constexpr uint32_t kGroupBoxFlags = 0x800556, kGroupBoxMarkedFlags = 0x850556;
inline constexpr int32_t kGroupBoxFill = 73, kGroupBoxLine = 70, kGroupBoxLineTransparency = 128;
inline constexpr int32_t kGroupBoxMarkedTransparency = 200, kGroupBoxNamedTransparency = 230;
inline constexpr uint8_t kGroupMarked = 0x40, kGroupNamed = 0x80;

// Paint of a kind: 2 outline, 3 filled, 4 text.
int paint_of(int k) {
  switch (k) {
    case kVLine: case kVRect: case kVCircle: case kVArrow: case kVArrow2: case kVEllipse: case kVCircleArc:
    case kVEllipseArc: case kVCross: case kVCircle2: case kVPosPolyline:
      return 2;
    case kVFrect: case kVFcircle: case kVBitmapFrom: case kVFellipse: case kVCirclePie: case kVEllipsePie:
    case kVTextBox: case kVPosPolygon: case kVBitmapBox:
      return 3;
    case kVText: case kVTextW:
      return 4;
    default:
      return 0;
  }
}

// Figure shape of a kind: 1 line, 2 box, 4 circle, 14 ellipse.
int shape_of(int k) {
  switch (k) {
    case kVLine: case kVArrow: case kVArrow2: return 1;
    case kVRect: case kVFrect: case kVTextBox: case kVBitmapBox: return 2;
    case kVCircle: case kVFcircle: case kVCircleArc: case kVCirclePie: case kVCircle2: return 4;
    case kVEllipse: case kVFellipse: case kVEllipseArc: case kVEllipsePie: return 14;
    default: return 0;
  }
}

int32_t sat(int64_t v) {
  return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

path_point pt(int32_t x, int32_t y, uint8_t flags = 0) {
  path_point p{x, y};
  p.flags = flags;
  return p;
}

class Walker {
 public:
  Walker(gbox_rec* box, const vector_element* e, int32_t n, figure_style* vs, const walk_pass& p)
      : box_(box), e_(e), n_(n), vs_(vs), p_(p) {
    points_.reserve(kPointStep);
  }
  int32_t run();

 private:
  struct Pending {
    const vector_element *line_attr = nullptr, *write_mode = nullptr, *fill_attr = nullptr,
                         *fill_colour = nullptr, *line_colour = nullptr, *text_colour = nullptr,
                         *rotate = nullptr, *rotate_pos = nullptr;
  };
  void effect(const vector_element& a);
  void apply_rotation();
  void group_offset_points(const vector_element& last);
  void text(int32_t i);
  void image(int32_t i);
  int32_t image_box_before(int32_t i) const;
  void box_corners(int32_t b, int64_t* c) const;
  bool image_picture(int32_t i, int32_t box, element_image* out);
  void image_outline(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
  const char16_t* text_of(int32_t i, char16_t* buffer, int32_t room) const;
  int32_t text_box_before(int32_t i) const;
  void store_outline();
  const char16_t* numbered_text(const char16_t* own, std::u16string* out) const;
  void animate(int32_t kind);
  void animate_ends(int64_t* ends);
  void note_animated_attrs(int32_t start);
  void figure_start(int32_t i);
  void attribute(const vector_element& a);
  void figure(int32_t& i);
  void group_start(int32_t& i);
  void group_box(const group_transform& g, bool marked);
  // `own`: the figure element whose colours follow the pending ones; null for a point list.
  void apply_pending(int paint, const vector_element* own);
  void add_point(const path_point& p);
  bool may_draw(int32_t i);
  // A pass limited to rectangles walks figures that lie outside them without
  // drawing; their boxes from the last drawing say where they are.
  bool clips_by_boxes() const {
    return p_.pass == 1 && !p_.foreign && box_ && vs_->clip_count > 0 && box_->element_boxes &&
           box_->element_box_count == n_ && gbox_of_object(scrolled_view_object()) != box_;
  }
  bool selected(int32_t i) const {
    const int32_t at = figure_index_ >= 0 ? figure_index_ : i;
    return !p_.selection || (p_.selection[at >> 3] & (1u << (at & 7)));
  }
  void take_snapshot(int32_t i);
  void emit(int32_t kind);
  void note_box(int32_t kind);
  void box_points(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
  bool list_end_after(int32_t i) const { return i + 1 >= n_ || figure_boundary_table[kind_of(e_[i + 1])]; }
  bool text_in_box_ahead(int32_t i) const;

  gbox_rec* box_;
  const vector_element* e_;
  int32_t n_;
  figure_style* vs_;
  walk_pass p_;
  Pending pending_;
  std::vector<path_point> points_;
  int32_t x_ = 0, y_ = 0;
  int32_t expected_ = 0;  // points of the open list; 0 when none is open
  int32_t drawn_ = 0;
  int list_paint_ = 2;
  int32_t figure_index_ = -1;  // the start of the current figure
  bool keep_outline_ = false;
  int32_t outline_width_ = kDefaultMarkerWidth;
  const group_transform* group_ = nullptr;  // of the enclosing group, null outside
  bool font_applied_ = false;
  bool snapshot_taken_ = false;
  bool animated_ = false;       // the figure has key frames to follow
  bool expected_list_ = false;  // the figure is a point list
  bool outside_clip_ = false;   // the figure's last place touches no rectangle being drawn
  // A SCALE waiting for the line or ellipse it turns into a scale; what
  // follows it up to that figure belongs to the scale.
  const vector_element* scale_ = nullptr;
  // The marking trios (fill colours and transparency of group boxes, then
  // their line colour, marker colour and line transparency) and a seventh
  // value, as a drawing call starts them.
  int32_t marking_[7] = {kGroupBoxFill, kGroupBoxFill, kGroupBoxMarkedTransparency, kGroupBoxLine, 15,
                         kGroupBoxLineTransparency, 0};
};

void Walker::store_outline() {
  marked_path& o = *p_.outline;
  mem_free(o.points);
  o.points = static_cast<path_point*>(mem_alloc(long(points_.size() * sizeof(path_point))));
  o.count = o.points ? int32_t(points_.size()) : 0;
  if (o.points) std::copy(points_.begin(), points_.end(), o.points);
  o.marker_width = outline_width_;
}

void Walker::add_point(const path_point& p) {
  // Grown in steps rather than doubling: lists are long but few.
  if (points_.size() == points_.capacity()) points_.reserve(points_.capacity() + kPointStep);
  points_.push_back(p);
}

void Walker::figure_start(int32_t i) {
  const vector_element& s = e_[i];
  const int k = kind_of(s);
  figure_index_ = i;
  animated_ = (s.p2 & kElemAnimatedStart) && box_ && box_->anim_count > 0;
  expected_list_ = k == kVPosPolyline || k == kVPosPolygon;
  if (animated_) note_animated_attrs(i);
  outside_clip_ = !animated_ && !(s.p2 & 0x40) && clips_by_boxes() && !element_in_clip(vs_, box_, i);
  if (animated_ && p_.snapshot_on_animated && i >= p_.first_drawn) {
    const int before = i > 0 ? kind_of(e_[i - 1]) : -1;
    if (before != kVName && before != kVAnimateMode) take_snapshot(i);
  }
  if (p_.foreign) {
    vs_->flags = 0;
    scale_ = nullptr;
  } else {
    vs_->flags &= ~kFigureFlags;
    if (s.code != 0x40) {
      vs_->flags &= ~(kStyleRotated | kStyleCentreGiven);
      pending_.rotate = pending_.rotate_pos = nullptr;
    }
  }
  if (s.p2 & 0x40) vs_->flags |= kStyleFigureMarked;
  x_ = s.value1, y_ = s.value2;
  points_.clear();
  expected_ = 0;
  keep_outline_ = false;
  if (k == kVPos) return;
  if (k == kVPosPolyline) {
    vs_->pen.index = s.p1;
    vs_->flags |= kStyleOutline;
    if ((s.p2 & kElemPathFlag) && p_.pass != 2 && box_) {
      const gbox_name_entry* path = find_path_entry(vs_, box_, s.p3);
      outline_width_ = path && path->s.travel_ms > 0 ? path->s.travel_ms : kDefaultMarkerWidth;
      keep_outline_ = (s.p2 & kElemOutlined) && p_.outline;
    }
  } else {
    vs_->fill.index = s.p1;
    vs_->flags |= kStyleFill;
    if (s.p2 & 1) vs_->pen.index = s.p3, vs_->flags |= kStyleOutline;
  }
  if (s.p2 & 0x20) vs_->flags |= kStyleSmooth;
  list_paint_ = paint_of(k);
  expected_ = count_polyline_lines(e_ + i, n_ - i);
  add_point(pt(x_, y_, uint8_t(s.p2 & 0x30)));
  if (expected_ <= 1) expected_ = 0;  // a start without lines draws nothing
}

void Walker::attribute(const vector_element& a) {
  switch (kind_of(a)) {
    case kVLineAttr: pending_.line_attr = &a; break;
    case kVWriteMode: pending_.write_mode = &a; break;
    case kVFillAttr: pending_.fill_attr = &a; break;
    case kVFillColor: pending_.fill_colour = &a; break;
    case kVLineColor: pending_.line_colour = &a; break;
    case kVTextColor: pending_.text_colour = &a; break;
    case kVRotate: pending_.rotate = &a; break;
    case kVRotatePos: pending_.rotate_pos = &a; break;
    case kVShadow:
    case kVFaceEffect: effect(a); break;
    case kVVariableVectorMode:
      for (int k = 0; k < 3; ++k) {
        marking_[k] = int32_t((uint32_t(a.value1) >> (8 * (k + 1))) & 0xff);
        marking_[3 + k] = int32_t((uint32_t(a.value2) >> (8 * (k + 1))) & 0xff);
      }
      marking_[6] = int8_t(a.p3);
      break;
    case kVFont:
      if (!p_.foreign) font_applied_ = select_element_font(e_, int32_t(&a - e_)) >= 0;
      break;
    default: break;  // the others leave the figure's style as it is here
  }
}

int32_t line_style_word_impl(int32_t v1) {
  if (v1 == -1) return kLineStyleDefault;
  uint32_t w = uint32_t(v1);
  if ((w & 0xff) > 5) w &= ~0xffu;
  if (!(w & 0xf00)) w |= kLineJoinDefault;
  if (!(w & 0xff00000)) w |= kFirstEndDefault;
  if (!(w & 0xff000)) w |= kLastEndDefault;
  return int32_t(w);
}

void Walker::apply_pending(int paint, const vector_element* own) {
  const bool filled = paint == 3;
  const uint32_t had = vs_->flags;
  if (const vector_element* a = pending_.fill_attr) {
    vs_->fill.spare1 = a->value1, vs_->fill.spare0 = a->p1;
    vs_->pen.spare1 = a->value2, vs_->pen.spare0 = a->p3;
    if (a->value1) vs_->flags |= kStyleFillGradient;
    if (a->value2) vs_->flags |= kStyleLineGradient;
  } else {
    vs_->fill.spare1 = vs_->pen.spare1 = 0;
  }
  if (const vector_element* c = pending_.fill_colour) vs_->fill.index = c->value1, vs_->fill.spare0 = c->value2;
  if (const vector_element* c = pending_.line_colour) vs_->pen.index = c->value1, vs_->pen.spare0 = c->value2;
  const bool keep_fill = p_.foreign && (had & kStyleFill), keep_pen = p_.foreign && (had & kStyleOutline);
  if (own && filled) {
    if (!keep_fill) vs_->fill.index = own->p1, vs_->flags |= kStyleFill;
    if ((own->p2 & 1) && !keep_pen) vs_->pen.index = own->p3, vs_->flags |= kStyleOutline;
  } else if (own && paint == 2 && !keep_pen) {
    vs_->pen.index = own->p1;
    if (own->p1 != 254) vs_->flags |= kStyleOutline;
  }
  if (const vector_element* a = pending_.line_attr) {
    vs_->line_style = line_style_word_impl(a->value1);
    if (vs_->line_style) vs_->flags |= kStyleLineStyle;
    const int32_t ends = vs_->line_style >> 12;
    if ((ends & 0xff) >= 5 || (ends >> 8 & 0xff) >= 5) vs_->flags |= kStyleLineEnds;
    const bool by_y = vs_->mode_flags & kModeWidthsByY;
    vs_->pen_width = line_width_of(a->value2, by_y ? vs_->zoom_y_num : vs_->zoom_x_num,
                                   by_y ? vs_->zoom_y_den : vs_->zoom_x_den, &vs_->flags);
  }
  if (const vector_element* w = pending_.write_mode) {
    const int32_t v = w->value1;
    int32_t* tr = filled ? vs_->fill_tr : vs_->pen_tr;
    (filled ? vs_->fill_mode : vs_->pen_mode) = int16_t(v & 0xf);
    tr[0] = v >> 8 & 0xff, tr[1] = v >> 16 & 0xff, tr[2] = v >> 24 & 0x7f;
    if (tr[0] || tr[1]) vs_->flags |= filled ? kStyleFillTransparent : kStyleLineTransparent;
    if (filled && w->value2 < -1) {
      const int32_t l = w->value2;
      vs_->pen_mode = int16_t(l & 0xf);
      vs_->pen_tr[0] = l >> 8 & 0xff, vs_->pen_tr[1] = l >> 16 & 0xff, vs_->pen_tr[2] = l >> 24 & 0x7f;
      vs_->flags |= kStyleLineTransparent;
    } else if (filled) {
      vs_->pen_mode = 0;
      vs_->flags &= ~kStyleLineTransparent;
    }
  } else if (p_.foreign) {
    vs_->fill_tr[0] = vs_->fill_tr[2] = vs_->pen_tr[0] = vs_->pen_tr[2] = 0;
  }
  apply_rotation();
  if (p_.foreign) pending_ = Pending{};
}

void Walker::apply_rotation() {
  if (const vector_element* r = pending_.rotate) {
    vs_->rotate_angle = r->value1;
    vs_->flags |= kStyleRotated;
  }
  if (const vector_element* c = pending_.rotate_pos) {
    // Relative to the group's position unless the element says otherwise.
    const bool own = (c->p2 & kElemAbsolute) || !group_;
    vs_->rotate_centre[0] = own ? c->value1 : sat(int64_t(c->value1) + group_->ix);
    vs_->rotate_centre[1] = own ? c->value2 : sat(int64_t(c->value2) + group_->iy);
    vs_->flags |= kStyleCentreGiven;
  } else {
    vs_->flags &= ~kStyleCentreGiven;
  }
}

// SHADOW fills effect slot 1, FACE_EFFECT slot 2; byte 2 of 0 switches nothing on.
void Walker::effect(const vector_element& a) {
  if (!a.p2 || p_.pass == 2) return;
  const bool face = kind_of(a) == kVFaceEffect;
  effect_slot& slot = vs_->effects[face ? 1 : 0];
  const uint32_t v1 = uint32_t(a.value1);
  slot.kind = face ? std::max<int32_t>(a.p2, 2) : 1;
  slot.distance = int32_t(v1 >> 24);
  slot.word0 = int32_t(v1 & 0xff);
  slot.angle = a.value2;
  slot.transparency = int32_t(v1 >> 8 & 0xff);
  slot.colour = a.p1;
  slot.colour_word = face ? a.p3 : 0;
  slot.blur = int32_t(v1 >> 16 & 0xff);
  if (face && slot.kind == 3 && !slot.colour && !slot.colour_word) slot.colour = 15, slot.colour_word = 0;
  vs_->flags |= face ? kStyleFace : kStyleShadow;
}

// A point list inside a group is drawn relative to the group's position.
void Walker::group_offset_points(const vector_element& last) {
  if (!group_ || (last.p2 & kElemAbsolute)) return;
  for (path_point& q : points_) q.x = sat(int64_t(q.x) - group_->ix), q.y = sat(int64_t(q.y) - group_->iy);
  vs_->flags |= kStyleBounded;
}

// Marked figures light the marked pass; in that pass nothing else is drawn.
bool Walker::may_draw(int32_t i) {
  if (e_[i].code & 0x40) {
    vs_->flags |= kStyleMarked;
    if (p_.pass == 1 && box_) box_->stored[kGboxFlagsWord] |= kGboxMarkedElements;
  }
  if (p_.pass == 2 && !(vs_->flags & kStyleMarked)) {
    pending_ = Pending{};
    return false;
  }
  return selected(i) && i >= p_.first_drawn && !outside_clip_;
}

// What lies under the first animated element stays as it is: later passes
// draw from here on over a cleared surface.
void Walker::take_snapshot(int32_t i) {
  if (snapshot_taken_ || !p_.object || !box_) return;
  snapshot_taken_ = true;
  if (CreateAnimateAccellerators(p_.object, p_.surface, i) == 0 && group_)
    box_->stored[kGboxFlagsWord] |= kGboxSnapshotInGroup;
}

void Walker::emit(int32_t kind) {
  if (animated_) animate(kind);
  // The renderer may change the points; the list is rebuilt for every figure anyway.
  // A pending scale takes the next line or ellipse; the renderer draws it as the scale.
  const bool as_scale = scale_ && (kind == kFigureEllipse || (points_.size() == 2 && !expected_list_));
  vs_->scale = as_scale ? scale_ : nullptr;
  draw_vector_object(p_.surface, points_.data(), int32_t(points_.size()), kind, vs_);
  vs_->scale = nullptr;
  if (as_scale) scale_ = nullptr;
  note_box(kind);
  ++drawn_;
}

// The figure's pixels on the raster, widened by the pen, for the refresh
// rectangles of later changes. Figures whose extent the points do not give
// (texts, rotations, group transforms, shadows) keep no box: refreshing them
// needs the whole box.
void Walker::note_box(int32_t kind) {
  // The marked pass over a magnified picture draws at its scale; the boxes are the 1:1 raster's.
  if (!box_ || (p_.pass == 2 && display_scale > 1)) return;
  const uint32_t unbounded = kStyleText | kStyleRotated | kStyleShadow | kStyleFace;
  const size_t corners = kind == kFigureEllipse ? std::min<size_t>(points_.size(), 2) : points_.size();
  bool plain = !(vs_->flags & unbounded) && corners > 0;
  for (size_t k = 0; plain && k < corners; ++k) plain = !(points_[k].flags & 0x01);
  const int64_t right = std::max(box_->raster_width - 1, 0), top = std::max(box_->raster_height - 1, 0);
  gbox_element_box b{};
  if (plain) {
    const int shift = (vs_->transform_flags & kModeFineCoords) ? 8 : 0;
    // Picture units to the raster's pixels as the renderer places them: the
    // view's origin off, the zoom pair applied, the drawing origin added.
    const bool whole_pixels = (vs_->mode_flags | vs_->transform_flags) & kModeWholePixels;
    const auto pixel = [&](int64_t v, int axis) {
      const int64_t num = std::max(axis ? vs_->zoom_y_num : vs_->zoom_x_num, 1);
      const int64_t den = std::max(axis ? vs_->zoom_y_den : vs_->zoom_x_den, 1);
      const int64_t from = (vs_->flags & kStyleBounded) ? 0 : vs_->view_origin[axis];
      const int64_t origin = whole_pixels ? vs_->draw_origin[axis] : vs_->draw_origin[axis] >> 8;
      const __int128 p = __int128(v - from) * num / den + origin;
      return int64_t(std::clamp<__int128>(p, INT32_MIN, INT32_MAX));
    };
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    for (size_t k = 0; k < corners; ++k) {
      const int64_t x = pixel(points_[k].x >> shift, 0), y = pixel(points_[k].y >> shift, 1);
      x0 = std::min(x0, x), x1 = std::max(x1, x);
      y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    const int64_t pen = std::max(vs_->pen_width, 0) / 512 + 1;
    b.x0 = int32_t(std::clamp<int64_t>(x0 - pen, 0, right)), b.x1 = int32_t(std::clamp<int64_t>(x1 + pen, 0, right));
    b.y0 = int32_t(std::clamp<int64_t>(y0 - pen, 0, top)), b.y1 = int32_t(std::clamp<int64_t>(y1 + pen, 0, top));
  }
  if (box_->element_boxes && figure_index_ >= 0 && figure_index_ < box_->element_box_count) {
    gbox_element_box& e = box_->element_boxes[figure_index_];
    e.x0 = b.x0, e.x1 = b.x1, e.y0 = b.y0, e.y1 = b.y1;
  }
  // A figure that follows key frames is the place of its animated entries: a
  // drag refreshes where they were and where they are, not the whole box.
  if (!animated_ || !box_->entries) return;
  if (!plain) b.x0 = 0, b.y0 = 0, b.x1 = int32_t(right), b.y1 = int32_t(top);
  for (int32_t i = 0; i < box_->entry_count; ++i) {
    gbox_name_entry& e = box_->entries[i];
    if (!(e.flags & kEntryAnimated) || (e.first_figure == 0 && e.last_figure == 0)) continue;
    if (figure_index_ < e.first_figure || figure_index_ > e.last_figure) continue;
    e.bounds[0] = std::min(e.bounds[0], b.x0), e.bounds[1] = std::max(e.bounds[1], b.x1);
    e.bounds[2] = std::min(e.bounds[2], b.y0), e.bounds[3] = std::max(e.bounds[3], b.y1);
  }
}

// The figure's key frames at the current animation position: its attributes,
// and its points moved by the animated offset (an ellipse's angle pair stays).
void Walker::animate(int32_t kind) {
  vs_->current_element = figure_index_;
  eval_g_elements(box_, figure_index_, vs_);
  int32_t dx = 0, dy = 0;
  if (!animated_offset(box_, figure_index_, &dx, &dy, expected_list_, vs_)) return;
  const size_t moved = kind == kFigureEllipse ? std::min<size_t>(points_.size(), 2) : points_.size();
  for (size_t k = 0; k < moved; ++k)
    points_[k].x = sat(int64_t(points_[k].x) + dx), points_[k].y = sat(int64_t(points_[k].y) + dy);
}

// A single figure's start and end point (x0, y0, x1, y1) moved by its key
// frames; without an animated end, width and height lengthen it away from its start.
void Walker::animate_ends(int64_t* p) {
  if (!animated_) return;
  vs_->current_element = figure_index_;
  const auto v = [this](int a) {
    return int64_t(animated_attr_value(box_, a, figure_index_, nullptr, nullptr, nullptr, vs_));
  };
  p[0] += v(kAttrFirstX), p[1] += v(kAttrFirstY);
  const int64_t ex = v(kAttrSecondX), ey = v(kAttrSecondY);
  if (ex) p[2] += ex;
  else if (const int64_t w = v(kAttrWidth)) p[2] += p[2] < p[0] ? -w : w;
  if (ey) p[3] += ey;
  else if (const int64_t h = v(kAttrHeight)) p[3] += p[3] < p[1] ? -h : h;
}

// The attributes the figure's key frames animate, up to the next figure.
void Walker::note_animated_attrs(int32_t start) {
  uint64_t bits = 0;
  for (int32_t j = start + 1; j < n_ && !figure_boundary_table[kind_of(e_[j])]; ++j)
    if (kind_of(e_[j]) == kVAnimate && e_[j].p1 < 64) bits |= uint64_t{1} << e_[j].p1;
  box_->animated_attrs = bits;
}

void Walker::box_points(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  points_.clear();
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) add_point(pt(sat(x), sat(y), kPathClosed));
}

bool Walker::text_in_box_ahead(int32_t i) const {
  for (int32_t j = i + 1; j < n_ && !figure_boundary_table[kind_of(e_[j])]; ++j) {
    const uint8_t c = class_of(e_[j]);
    if (c == kClassText || c == kClassBitmap) return true;
    if (c == kClassFigure) return false;
  }
  return false;
}

void Walker::figure(int32_t& i) {
  const vector_element& f = e_[i];
  const int k = kind_of(f);
  if (expected_ > 0 && k == kVLine) {
    const bool draw = may_draw(i);
    const path_point& last = points_.back();
    path_point p = pt(f.value1, f.value2, (f.p2 & 0x20) ? 0x20 : 0);
    if (f.p2 & 0x20) vs_->flags |= kStyleSmooth;
    if (p.x == last.x && p.y == last.y) --expected_;
    else add_point(p);
    x_ = f.value1, y_ = f.value2;
    if (int32_t(points_.size()) < expected_) return;
    expected_ = 0;
    if (!draw || points_.size() < 2) return;
    apply_pending(list_paint_, nullptr);  // the list keeps its start's colours
    if (points_.size() == 2 && (points_[0].flags & kPathClosed))
      vs_->line_style = (vs_->line_style & ~0xfff000) | ((vs_->line_style & 0xf00) == 0x100 ? 0x101000 : 0x202000);
    if (keep_outline_) store_outline();
    group_offset_points(f);
    emit(kFigurePoints);
    vs_->flags &= ~kStyleBounded;
    return;
  }
  const int shape = shape_of(k);
  const bool draw = may_draw(i);
  const int64_t x = x_, y = y_;
  const bool sized = f.p2 & 2;
  if (shape == 1) {
    int64_t ends[4] = {x_, y_, f.value1, f.value2};
    x_ = f.value1, y_ = f.value2;
    if (!draw) return;
    animate_ends(ends);
    points_.assign({pt(sat(ends[0]), sat(ends[1])), pt(sat(ends[2]), sat(ends[3]))});
    apply_pending(paint_of(k), &f);
    if (k != kVLine) {
      vs_->line_style |= k == kVArrow ? kArrowEnd : kArrowBothEnds;
      vs_->flags |= kStyleLineEnds;
    }
    emit(kFigurePoints);
    return;
  }
  if (shape == 2) {
    // A picture box without its picture data yet shows as the box it will fill.
    const bool empty_picture = k == kVBitmapBox && i + 1 < n_ && kind_of(e_[i + 1]) == kVBitmapMem &&
                               e_[i + 1].value1 == 0 && e_[i + 1].value2 == 0;
    if (!draw || (text_in_box_ahead(i) && !empty_picture)) return;  // laid out with its content
    apply_pending(paint_of(k), &f);
    int64_t ends[4] = {x, y, sized ? x + f.value1 : f.value1, sized ? y + f.value2 : f.value2};
    animate_ends(ends);
    if (empty_picture && (vs_->flags & kStyleOutline)) {
      image_outline(ends[0], ends[1], ends[2], ends[3]);
      return;
    }
    box_points(ends[0], ends[1], ends[2], ends[3]);
    emit(kFigurePoints);
    return;
  }
  if (shape != 4 && shape != 14) return;
  int64_t x0 = x, y0 = y, x1, y1;
  if (shape == 4) {
    const int64_t r = int64_t(f.value1) - 1;
    x0 = x - r, y0 = y - r, x1 = x + r, y1 = y + r;
  } else {
    int64_t ends[4] = {x, y, sized ? x + f.value1 : f.value1, sized ? y + f.value2 : f.value2};
    if (draw) animate_ends(ends);
    x0 = ends[0], y0 = ends[1], x1 = ends[2], y1 = ends[3];
  }
  int32_t start = 0, sweep = kFullTurn;
  const bool arc = k == kVCircleArc || k == kVEllipseArc || k == kVCirclePie || k == kVEllipsePie;
  if (arc && i + 1 < n_ && kind_of(e_[i + 1]) == kVAngle) {
    ++i;
    start = e_[i].value1 % kFullTurn, sweep = e_[i].value2;
  }
  if (!draw) return;
  apply_pending(paint_of(k), &f);
  if (p_.pass == 2) {  // marked ellipses show as their boxes
    box_points(x0, y0, x1, y1);
    emit(kFigurePoints);
    return;
  }
  points_.assign({pt(sat(x0), sat(y0)), pt(sat(x1), sat(y1)), pt(start, sweep)});
  emit(kFigureEllipse);
}

// The text a text element shows: its named element's, else its own; null for none.
const char16_t* Walker::text_of(int32_t i, char16_t* buffer, int32_t room) const {
  for (int32_t j = i - 1; j >= 0; --j) {
    const int k = kind_of(e_[j]);
    if (k == kVPosPolyline || k == kVPosPolygon || k == kVGroupStart) break;
    if (k != kVPos) continue;
    if (box_ && entry_text(box_, j, buffer, room) >= 0) return buffer;
    break;
  }
  const vector_element& t = e_[i];
  if (p_.pure_data) return nullptr;
  if (kind_of(t) == kVTextW) return payload_text16(t.value1);
  const char* narrow = payload_text8(t.value1);
  if (!narrow) return nullptr;
  int32_t n = 0;
  for (; narrow[n] && n < room - 1; ++n) buffer[n] = char16_t(uint8_t(narrow[n]));
  buffer[n] = 0;
  return buffer;
}

// An animated number shown in place of the text, which follows it as its unit.
const char16_t* Walker::numbered_text(const char16_t* own, std::u16string* out) const {
  vs_->current_element = figure_index_;
  const int32_t v = animated_attr_value(box_, kAttrText, figure_index_, nullptr, nullptr, nullptr, vs_);
  if (v == kNoValue) return own;
  char digits[24];
  std::snprintf(digits, sizeof digits, "%ld", long(v));
  out->assign(digits, digits + std::strlen(digits));
  if (own) out->append(own);
  return out->c_str();
}

// The box a text is laid out in: the nearest TEXT_BOX, RECT or FRECT before
// it unless a POS comes first; -1 for none.
int32_t Walker::text_box_before(int32_t i) const {
  for (int32_t j = i - 1; j >= 0; --j) {
    const int k = kind_of(e_[j]);
    if (k == kVPos) return -1;
    if (k == kVTextBox || k == kVRect || k == kVFrect) return j;
  }
  return -1;
}

void Walker::text(int32_t i) {
  const vector_element& t = e_[i];
  if (t.code & 0x40) {
    vs_->flags |= kStyleMarkedText;
    if (p_.pass == 1 && box_) box_->stored[kGboxFlagsWord] |= kGboxMarkedElements;
  }
  if (i < p_.first_drawn || !selected(i) || outside_clip_) return;
  if (p_.pass == 2 && !(vs_->flags & kStyleMarkedText)) return;
  int32_t colour = t.p1 == 255 ? 0 : t.p1;
  if (pending_.text_colour) colour = pending_.text_colour->value1, vs_->text.spare0 = pending_.text_colour->value2;
  if (colour == 254 && p_.pass != 2) return;
  constexpr int32_t kRoom = 4096;
  std::vector<char16_t> buffer(kRoom);
  const char16_t* s = text_of(i, buffer.data(), kRoom);
  std::u16string numbered;
  if (animated_) s = numbered_text(s, &numbered);
  if (!s || !*s) return;
  if (!font_applied_ && p_.start > 0) font_applied_ = select_element_font(e_, i) >= 0;
  vs_->text.index = colour;
  const int32_t b = text_box_before(i);
  if (b >= 0) {
    int32_t x = 0, y = 0;
    current_point_of(e_, b, &x, &y);
    const vector_element& f = e_[b];
    const bool sized = f.p2 & 2;
    const int32_t x1 = sized ? sat(int64_t(x) + f.value1) : f.value1;
    const int32_t y1 = sized ? sat(int64_t(y) + f.value2) : f.value2;
    // x and y grow from the first corner.
    box_points(std::min(x, x1), std::min(y, y1), std::max(x, x1), std::max(y, y1));
    vs_->text_align = t.value2, vs_->text_width = 0;
  } else {
    points_.assign({pt(x_, y_)});
    vs_->text_align = t.p2 & 3;
    const bool measuring = test_state_flag(kFlagMeasuring);
    if (!measuring) set_state_flag(kFlagMeasuring);
    vs_->text_width = measure_text(reinterpret_cast<const qe_wchar*>(s), -1, 0);
    if (!measuring) clear_state_flag(kFlagMeasuring);
  }
  const uint32_t had = vs_->flags;
  vs_->flags |= kStyleText;
  vs_->text_chars = s;
  display_rec* target = vector_target;
  if (p_.surface) vector_target = p_.surface;
  emit(kFigurePoints);
  vector_target = target;
  vs_->text_chars = nullptr;
  vs_->flags = had;
}

// The BITMAP_BOX of the figure an image belongs to; -1 for none.
int32_t Walker::image_box_before(int32_t i) const {
  for (int32_t j = i - 1; j >= 0 && j >= figure_index_; --j) {
    const int k = kind_of(e_[j]);
    if (k == kVBitmapBox) return j;
    if (figure_boundary_table[k]) break;
  }
  return -1;
}

// Corners x0, y0, x1, y1 of box figure b, from its current position.
void Walker::box_corners(int32_t b, int64_t* c) const {
  int32_t x = 0, y = 0;
  current_point_of(e_, b, &x, &y);
  const vector_element& f = e_[b];
  const bool sized = f.p2 & 2;
  c[0] = x, c[1] = y;
  c[2] = sized ? int64_t(x) + f.value1 : f.value1;
  c[3] = sized ? int64_t(y) + f.value2 : f.value2;
}

// The outline around a picture, widened on every side by the pen's pixels but one.
void Walker::image_outline(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  const int64_t grow = std::max(vs_->pen_width / 256 - 1, 0);
  const int64_t gx = grow * std::max(vs_->zoom_x_den, 1) / std::max(vs_->zoom_x_num, 1);
  const int64_t gy = grow * std::max(vs_->zoom_y_den, 1) / std::max(vs_->zoom_y_num, 1);
  const uint32_t had = vs_->flags;
  vs_->flags &= ~kStyleFill;
  box_points(x0 - gx, y0 - gy, x1 + gx, y1 + gy);
  emit(kFigurePoints);
  vs_->flags = had;
}

// The picture of image element i; `box` is its BITMAP_BOX or -1.
bool Walker::image_picture(int32_t i, int32_t box, element_image* out) {
  auto* e = const_cast<vector_element*>(&e_[i]);  // own arrays keep their decoded pictures
  const bool keep = !p_.foreign;
  const bool fresh = box_ && (box_->stored[kGboxFlagsWord] & kGboxDrawNew);
  switch (kind_of(*e)) {
    case kVBitmapFrom: return bitmap_from_image(*e, out);
    case kVBitmap: return bitmap_file_image(e, keep, fresh, out);
    default: break;
  }
  // The size a picture is made for: its box's in pixels, else the size it had, else a default.
  int32_t w = kDefaultImageSide, h = kDefaultImageSide;
  if (box >= 0) {
    int64_t c[4];
    box_corners(box, c);
    w = sat((std::llabs(c[2] - c[0]) + 1) * vs_->zoom_x_num / std::max(vs_->zoom_x_den, 1));
    h = sat((std::llabs(c[3] - c[1]) + 1) * vs_->zoom_y_num / std::max(vs_->zoom_y_den, 1));
  } else if (const decoded_element_image* had = e->value2 == 0 ? decoded_image_of(e->value1) : nullptr) {
    qe_bitmap_fileheader file{};
    qe_bitmap_infoheader info{};
    if (had->bitmap && qe_read_bitmap_structur(intptr_t(had->bitmap), &file, &info) >= 0)
      w = info.width, h = info.height < 0 ? -info.height : info.height;
  }
  if (w <= 0 || h <= 0) return false;
  return bitmap_mem_image(e, w, h, keep, fresh, out);
}

void Walker::image(int32_t i) {
  const vector_element& m = e_[i];
  const int k = kind_of(m);
  if (m.code & 0x40) {
    vs_->flags |= kStyleMarkedText;
    if (p_.pass == 1 && box_) box_->stored[kGboxFlagsWord] |= kGboxMarkedElements;
  }
  if (i < p_.first_drawn || !selected(i)) return;
  if (p_.pass == 2 && !(vs_->flags & kStyleMarkedText)) return;
  // Payload words of another process's array, or ids in them, name nothing here.
  if (k != kVBitmapFrom && (p_.pure_data || !_qe_addr_check(m.value1))) return;
  const int32_t b = image_box_before(i);
  element_image picture;
  if (!image_picture(i, b, &picture)) return;
  qe_bitmap_fileheader file{};
  qe_bitmap_infoheader info{};
  if (qe_read_bitmap_structur(intptr_t(picture.bmp), &file, &info) < 0 || info.width <= 0) {
    release_element_image(&picture);
    return;
  }
  int64_t c[4] = {x_, y_, 0, 0};
  if (b >= 0) {
    box_corners(b, c);
  } else {  // the picture's own pixels at the current position, in picture units
    const int64_t w = info.width, h = info.height < 0 ? -int64_t(info.height) : info.height;
    c[2] = c[0] + std::max<int64_t>(w * std::max(vs_->zoom_x_den, 1) / std::max(vs_->zoom_x_num, 1), 1) - 1;
    c[3] = c[1] + std::max<int64_t>(h * std::max(vs_->zoom_y_den, 1) / std::max(vs_->zoom_y_num, 1), 1) - 1;
  }
  const int64_t x0 = c[0], y0 = c[1], x1 = c[2], y1 = c[3];
  apply_pending(b >= 0 ? paint_of(kVBitmapBox) : 0, b >= 0 ? &e_[b] : nullptr);
  const bool flagged = test_state_flag(kFlagDrawingImage);
  if (!flagged) set_state_flag(kFlagDrawingImage);
  const uint32_t had = vs_->flags;
  const bool outlined = vs_->flags & kStyleOutline;
  if (outlined) image_outline(x0, y0, x1, y1);
  const std::vector<path_point> outline = points_;
  vs_->flags = (had & ~(kStyleOutline | kStyleFill | kStyleWideLine | kStyleLineStyle)) | kStyleImage;
  vs_->image = picture.bmp;
  // A picture of shared memory is as large as its module; others lie in a heap block.
  vs_->image_size = picture.shared && picture.shared->file_name
                        ? int64_t(display_module_size(picture.shared->file_name))
                        : 0;
  vs_->image_background = p_.object ? box_background(p_.object) : 0;
  box_points(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
  emit(kFigurePoints);
  vs_->image = nullptr;
  vs_->image_size = 0;
  vs_->flags = had;
  // The element's box is the outline's when one was drawn.
  if (outlined) points_ = outline, note_box(kFigurePoints);
  if (!flagged) clear_state_flag(kFlagDrawingImage);
  release_element_image(&picture);
}

void Walker::group_box(const group_transform& g, bool marked) {
  if (p_.pass == 2 && !marked) return;
  figure_style s = *vs_;
  s.flags = p_.pass == 2 ? kGroupBoxMarkedFlags : kGroupBoxFlags;
  s.fill.index = marking_[p_.pass == 2 ? 1 : 0], s.pen.index = marking_[3];
  s.fill_tr[0] = marked ? marking_[2] : kGroupBoxNamedTransparency;
  s.pen_tr[0] = marking_[5];
  s.pen_width = 256;
  box_points(g.x, g.y, int64_t(g.x) + g.extent_w, int64_t(g.y) + g.extent_h);
  draw_vector_object(p_.surface, points_.data(), int32_t(points_.size()), kFigurePoints, &s);
  ++drawn_;
}

void Walker::group_start(int32_t& i) {
  int first = 0, span = 0;
  const group_transform* g = qe_vector_group_info_add(e_, i, n_, &first, &span);
  if (!g) return;  // drawn without a transform
  const uint8_t bits = e_[i].p2;
  if ((bits & (kGroupMarked | kGroupNamed)) && span > 2 && i >= p_.first_drawn)
    group_box(*g, bits & kGroupMarked);
  set_gradient_transform(g, vs_);
  group_ = g;
  // The group's own attributes went into its transform.
  if (first > 1) i = std::min(i + first - 1, n_ - 1);
}

int32_t Walker::run() {
  const int32_t end = std::min(p_.end, n_);
  // An own array passes over what is not drawn but its group brackets, which
  // keep the transforms right; a foreign one needs its attributes as well.
  int32_t i = std::max(p_.start, 0);
  if (!p_.foreign) {
    int32_t g = i;
    while (g < p_.first_drawn && g < end && kind_of(e_[g]) != kVGroupStart) ++g;
    i = g < p_.first_drawn ? g : std::max(i, p_.first_drawn);
  }
  for (; i < end; ++i) {
    const uint8_t c = class_of(e_[i]);
    if (!p_.foreign && i < p_.first_drawn && c != kVGroupStart && c != kVGroupEnd) continue;
    if (p_.snapshot_at >= 0 && i >= p_.snapshot_at && i >= p_.first_drawn) take_snapshot(i);
    if (c == kClassFigureStart) figure_start(i);
    else if (c == kVScale) scale_ = &e_[i];
    else if (c == kClassAttribute && !scale_) attribute(e_[i]);
    else if (c == kClassFigure) figure(i);
    else if (c == kClassText && !scale_) text(i);
    else if (c == kClassBitmap && !scale_) image(i);
    else if (c == kVGroupStart) group_start(i);
    else if (c == kVGroupEnd) set_gradient_transform(group_ = qe_vector_group_info_action(QE_GT_POP, nullptr), vs_);
  }
  qe_vector_group_info_action(QE_GT_CLEAR, nullptr);
  set_gradient_transform(nullptr, vs_);
  return drawn_;
}

}  // namespace

int32_t line_style_word(int32_t v1) { return line_style_word_impl(v1); }

int32_t line_width_of(int32_t v2, int32_t num, int32_t den, uint32_t* flags) {
  int64_t w = v2 & 0xffff;
  if (v2 < 0) {  // bit 31: pixels, not picture units
    w *= 256;
    *flags |= kStyleOnePixel;
    if (v2 & 0x40000000) *flags |= 0x2000000;
    if (v2 & 0x20000000) *flags |= 0x4000000;
  } else {
    w = w * num * 256 / (den ? den : 1);
  }
  if (w < 256) {
    *flags |= kStyleOnePixel;
    return 256;
  }
  *flags |= kStyleWideLine;
  return sat(w);
}

int32_t gbox_walk_elements(gbox_rec* box, const vector_element* elements, int32_t count, figure_style* vs,
                           const walk_pass& pass) {
  if (!elements || count <= 0 || !vs) return 0;
  // The box's own caches are current while its figures are drawn.
  const cache_pair previous = current_cache_pair;
  if (box) current_cache_pair = {box->block_cache, box->shape_cache, box->block_count, box->shape_count};
  const bool own_pool = !scratch_pool;
  if (own_pool) reset_scratch_pool();
  clear_pass_masks(pass.surface);
  const int32_t drawn = Walker(box, elements, count, vs, pass).run();
  clear_pass_masks(pass.surface);
  if (own_pool) release_scratch_buffer(-1, nullptr);
  if (box) {
    box->block_cache = static_cast<block_cache_entry*>(current_cache_pair.ellipse_cache);
    box->block_count = current_cache_pair.ellipse_count;
    box->shape_cache = static_cast<shape_cache_entry*>(current_cache_pair.shape_cache);
    box->shape_count = current_cache_pair.shape_count;
  }
  current_cache_pair = previous;
  return drawn;
}

}  // namespace qe
