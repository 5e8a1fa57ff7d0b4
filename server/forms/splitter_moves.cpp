// Moving a splitter line with its neighbours, and recording the designed
// geometry that splitter moves and resize layouts are computed against.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/draw_env.h"
#include "server/forms/resize_layout.h"
#include "server/forms/splitters.h"
#include "server/forms/window_records.h"
#include "server/objects/area_rec.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/relayout.h"
#include "server/render/object_geometry.h"
#include "server/render/draw2d.h"
#include "server/core/window_buffers.h"
#include "server/forms/standin_form_open.h"
#include "server/win32/draw_targets.h"
#include "server/web/web_display.h"

namespace qe {

QeRect last_splitter_redraw{0, 0, 0, 0};

namespace {

constexpr uint32_t kAttrNoLayout = 0x2000;
constexpr int kFlagSplitterMove = 282, kFlagTrialLayout = 76, kFlagSplitterRedraw = 107;
constexpr uint8_t kChangedVertically = 0x08, kChangedHorizontally = 0x10;
constexpr uint32_t kKeepRight = 0x10000, kKeepTop = 0x20000, kStretchX = 0x40000, kStretchY = 0x80000;
constexpr uint32_t kAttrRefitView = 0x2000100;
constexpr uint32_t kAttrScaleTabs = 0x80000000u, kTreeScaleTabs = 0x8000c000u;
constexpr int32_t kShadowWhole = 0x10000ff;

enum class Side { Before, Across, After };  // left or lower, across, right or upper

QeRect design_of(const obj_rec* o) {
  QeRect r;
  designed_rect(o, &r.x, &r.y, &r.w, &r.h);
  return r;
}

// An H_LINE's neighbour by the anchors: y up, so the upper side comes after.
void move_beside_hline(obj_rec* o, const QeRect& line, int32_t d, obj_rec* tree) {
  const QeRect od = design_of(o);
  const Side side = od.y >= line.y + line.h ? Side::After : od.y + std::abs(od.h) <= line.y ? Side::Before : Side::Across;
  o->flag_d |= kChangedVertically;
  if (side == Side::Across) {
    o->y += d;
  } else if (side == Side::After) {
    if (o->attr & kStretchY) o->y += d, o->height -= d;
    else if (o->attr & kKeepTop) o->y += d;
  } else if (o->attr & kStretchY) {
    o->height += d;
    // The lower edge stays with the nearest line below, or the window's edge.
    const obj_rec* below = find_adjacent_object(2, o, tree, QE_H_LINE);
    const int32_t shift = below ? below->y - design_of(below).y : -(tree->height - tree->design_rect[3]);
    o->y = od.y + shift;
  } else if (!(o->attr & kKeepTop)) {
    o->y += d;
  }
}

void move_beside_vline(obj_rec* o, const QeRect& line, int32_t d) {
  const QeRect od = design_of(o);
  const Side side = od.x > line.x + line.w ? Side::After : od.x + std::abs(od.w) <= line.x ? Side::Before : Side::Across;
  o->flag_d |= kChangedHorizontally;
  if (side == Side::Across) {
    o->x += d;
  } else if (side == Side::After) {
    if (o->attr & kStretchX) o->x += d, o->width -= d;
    else if (!(o->attr & kKeepRight)) o->x += d;
  } else if (o->attr & kStretchX) {
    o->width += d;
  } else if (o->attr & kKeepRight) {
    o->x += d;
  }
}

bool same_rect(const obj_rec& a, const obj_rec& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

void refit_views(obj_rec* tree, int32_t n) {
  for (int32_t i = 1; i < n; ++i) {
    obj_rec* o = tree + i;
    if (o->typ != QE_G_BOX) continue;
    const uint32_t attr = o->attr;
    o->attr |= kAttrRefitView;
    gbox_refit_view(o);
    o->attr = attr;
  }
}

QeRect joined(const QeRect& a, const QeRect& b) {
  if (a.w <= 0 || a.h <= 0) return b;
  const int32_t right = std::max(a.x + a.w, b.x + b.w), top = std::max(a.y + a.h, b.y + b.h);
  const int32_t x = std::min(a.x, b.x), y = std::min(a.y, b.y);
  return {x, y, right - x, top - y};
}

// What the move changed, in the window's coordinates: the objects where they
// are now and where they were (a shrunk object leaves its old place bare).
QeRect changed_area(obj_rec* tree, const std::vector<obj_rec>& before) {
  QeRect u{0, 0, 0, 0};
  for (size_t i = 1; i < before.size(); ++i) {
    if (same_rect(tree[i], before[i]) || tree[i].typ == QE_END_OF_TREE) continue;
    u = joined(u, object_outer_rect(&tree[i]));
    u = joined(u, object_outer_rect(&before[i]));
  }
  return u;
}

// The changed part of the window is drawn again, off-screen first, or into
// the window's own buffer.
void redraw_changed(obj_rec* tree, const std::vector<obj_rec>& before) {
  const QeRect changed = changed_area(tree, before);
  window_rec* w = find_window_of_obj(tree);
  if (changed.w <= 0 || changed.h <= 0 || !w) return;
  refit_views(tree, int32_t(before.size()));
  if (select_window_area(tree, 0) != 0) return;
  const DrawingState& ds = drawing_state();
  QeRect r{};
  if (!intersect_rects({changed.x + ds.origin_x, changed.y + ds.origin_y, changed.w, changed.h},
                       {w->x, w->y, w->w, w->h}, &r))
    return;
  const int was = test_state_flag(kFlagSplitterRedraw);
  set_state_flag(kFlagSplitterRedraw);
  if (get_window_buffer_mode(tree)) {
    update_transparent_window(&r, w, 1);
  } else {
    const int32_t area[4] = {r.x, r.y, r.w, r.h};
    const int32_t index = int32_t(w - window_stack().data());
    shadow_handle* shadow = drawing_to_shadow() ? nullptr : begin_shadow_drawing(area, nullptr, kShadowWhole);
    (void)regenerate_window(index, r.x, r.y, r.w, r.h);
    if (shadow) {
      (void)copy_shadow_to_window(1, area);
      (void)end_shadow_drawing(0, shadow);
    }
  }
  last_splitter_redraw = r;
  if (!was) clear_state_flag(kFlagSplitterRedraw);
}

// A register's tab size follows the tree's size when the tree was sized.
void scale_tabs(obj_rec* tree, obj_rec* o) {
  if (o->typ != QE_REGISTER) return;
  const bool sized = o->width != o->design_rect[2] || o->height != o->design_rect[3];
  const bool tree_sized = tree->design_rect[3] != tree->height && tree->design_rect[2] >= 1 && tree->design_rect[3] >= 1;
  const bool asked = (tree->attr & kAttrScaleTabs) || (o->attr & kAttrScaleTabs) ||
                     (tree->attr & kTreeScaleTabs) == kTreeScaleTabs;
  const bool editing = tree->event_mode != 0 && (tree->attr & kAttrNoLayout);
  if (!sized || !tree_sized || !asked || editing) return;
  o->v_length = int32_t(int64_t(o->v_length) * tree->height / tree->design_rect[3]);
  o->h_length = int16_t(int64_t(o->h_length) * tree->width / tree->design_rect[2]);
}

}  // namespace

int32_t move_splitter(obj_rec* line, int32_t position) {
  obj_rec* tree = line ? tree_head(line) : nullptr;
  if (!tree || (line->typ != QE_H_LINE && line->typ != QE_V_LINE)) return 0;
  if ((tree->attr & kAttrNoLayout) && tree->event_mode == 1) return 0;
  const int32_t n = tree_records(tree);
  const std::vector<obj_rec> before(tree, tree + n);
  const int was = test_state_flag(kFlagSplitterMove);
  set_state_flag(kFlagSplitterMove);
  draw_env* env = alloc_env();
  const QeRect ld = design_of(line);
  const bool horizontal = line->typ == QE_H_LINE;
  const int32_t d = position - (horizontal ? line->y : line->x);
  // Which objects lie beside the line is judged where it was.
  std::vector<obj_rec*> beside;
  for (int32_t i = 1; i < n; ++i) {
    obj_rec* o = tree + i;
    if (o == line || o->typ == QE_END_OF_TREE) continue;
    if (horizontal ? spans_hline(o, line) : spans_vline(o, line)) beside.push_back(o);
  }
  // The browsers move what only moves instead of taking its picture again.
  struct Moving {
    ~Moving() { forget_moving_objects(); }
  } moving;
  note_moving_object(line);
  for (obj_rec* o : beside) note_moving_object(o);
  (horizontal ? line->y : line->x) = position;
  for (obj_rec* o : beside) {
    if (horizontal) move_beside_hline(o, ld, d, tree);
    else move_beside_vline(o, ld, d);
  }
  if (!test_state_flag(kFlagTrialLayout)) redraw_changed(tree, before);
  free_env(env);
  if (!was) clear_state_flag(kFlagSplitterMove);
  return 0;
}

void save_reference_geometry(obj_rec* object) {
  obj_rec* tree = object ? tree_head(object) : nullptr;
  if (!tree) return;
  QeRect client{tree->x, tree->y, tree->width, tree->height};
  if (!(tree->attr & kAttrGeometryTaken)) {
    area_rec areas;
    if (calc_window_areas(tree, &areas) == 0 && area_present(areas.rect[kAreaClient])) client = areas.rect[kAreaClient];
  }
  const int32_t n = tree_records(tree);
  for (int32_t i = 1; i < n; ++i) {
    obj_rec* o = tree + i;
    if (o->typ == QE_END_OF_TREE) continue;
    if (o->font_height != 0xff) {
      const int32_t zoom = o->zoom;
      o->zoom = 0;
      o->font_height = uint8_t(std::clamp(scale_font_size(tree, o, o->font_height), 0, 254));
      o->zoom = zoom;
    }
    scale_tabs(tree, o);
    o->design_rect[0] = o->x, o->design_rect[1] = o->y;
    o->design_rect[2] = o->width, o->design_rect[3] = o->height;
  }
  tree->design_rect[0] = client.x, tree->design_rect[1] = client.y;
  tree->design_rect[2] = client.w, tree->design_rect[3] = client.h;
}

}  // namespace qe
