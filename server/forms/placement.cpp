#include "server/forms/placement.h"

#include <algorithm>
#include <cstring>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/core/server.h"
#include "server/core/tasks.h"
#include "server/core/window_stack.h"
#include "server/forms/areas.h"
#include "server/forms/draw_env.h"
#include "server/forms/gestures.h"
#include "server/forms/splitters.h"
#include "server/forms/standin_form_open.h"
#include "server/forms/theme_styles.h"
#include "server/forms/window_records.h"
#include "server/objects/area_rec.h"
#include "server/objects/resources.h"
#include "server/objects/set_handlers.h"
#include "server/objects/window_areas.h"
#include "server/win32/display_open.h"

namespace qe {
namespace {

constexpr uint32_t kAttrCentre = 0x2;
constexpr uint32_t kAttrMaximised = 0x40;
constexpr uint32_t kAttrServerFrame = 0x800;
constexpr uint32_t kAttrModal = 0x100000;
constexpr uint32_t kAttrMarked = 0x2000000;
constexpr uint32_t kHandleResizable = 0x40000;
constexpr uint32_t kHandleCascade = 0x200;
constexpr int16_t kElementMaximise = 0x4;
constexpr int kFlagSelectionList = 15;
constexpr int kFlagDiffDrawing = 55;

// A heap copy of a window record with an end record behind it, so that the
// area arithmetic can run on it like on a tree.
class WindowCopy {
 public:
  explicit WindowCopy(const obj_rec* from) {
    rec_ = static_cast<obj_rec*>(mem_alloc(long(2 * sizeof(obj_rec))));
    if (!rec_) return;
    std::memcpy(static_cast<void*>(rec_), from, sizeof(obj_rec));
    rec_[1].typ = QE_END_OF_TREE;
  }
  ~WindowCopy() { mem_free(rec_); }
  WindowCopy(const WindowCopy&) = delete;
  WindowCopy& operator=(const WindowCopy&) = delete;
  obj_rec* get() const { return rec_; }

 private:
  obj_rec* rec_ = nullptr;
};

int32_t highest_x() { return screen_state().width_1; }
int32_t highest_y() { return screen_state().height_1; }

void apply(obj_rec* tree, const obj_rec& copy) { (void)set_obj_desc(tree, &copy); }

// Applies an outer rectangle: the window is laid out for the client area
// inside that frame, and that client area stays its own rectangle.
void apply_frame(obj_rec* tree, const obj_rec& copy) {
  apply(tree, copy);
  WindowCopy holder(tree);
  obj_rec* frame = holder.get();
  if (!frame) return;
  frame->x = copy.x, frame->y = copy.y, frame->width = copy.width, frame->height = copy.height;
  frame->attr &= ~kAttrGeometryTaken;
  area_rec a;
  if (calc_window_areas(frame, &a) != 0 || !area_present(a.rect[kAreaClient])) return;
  const QeRect c = a.rect[kAreaClient];
  tree->x = c.x, tree->y = c.y, tree->width = c.w, tree->height = c.h;
}

// Rule 1.
bool scale_to_screen(obj_rec* tree) {
  const int32_t percent = server_state().scale;
  if (percent < 100) return false;
  const int32_t icon = placement_metrics().icon_line;
  const int32_t avail_w = highest_x() + 1;
  const int32_t avail_h = highest_y() + 1 - ((tree->attr & kAttrModal) ? 0 : icon);
  WindowCopy holder(tree);
  obj_rec* copy = holder.get();
  if (!copy) return false;
  copy->width = int32_t(int64_t{tree->width} * percent / 100);
  copy->height = int32_t(int64_t{tree->height} * percent / 100);
  area_rec a;
  calc_window_areas(copy, &a);
  if (a.rect[kAreaObject].w > avail_w && a.rect[kAreaObject].w > 0) {
    copy->height = int32_t(int64_t{copy->height} * avail_w / a.rect[kAreaObject].w);
    copy->width = avail_w;
    copy->attr &= ~kAttrGeometryTaken;
    copy->x = a.rect[kAreaObject].x, copy->y = a.rect[kAreaObject].y;
    calc_window_areas(copy, &a);
  }
  if (a.rect[kAreaObject].h > avail_h && a.rect[kAreaObject].h > 0) {
    copy->width = int32_t(int64_t{copy->width} * avail_h / a.rect[kAreaObject].h);
    copy->height = avail_h;
    copy->attr &= ~kAttrGeometryTaken;
    copy->x = a.rect[kAreaObject].x, copy->y = a.rect[kAreaObject].y;
    calc_window_areas(copy, &a);
  }
  if (copy->attr & kAttrGeometryTaken) {
    copy->x = std::max(copy->x, 0);
    copy->y = std::max(copy->y, icon);
  } else {
    if (a.rect[kAreaObject].x < 0) copy->x += -a.rect[kAreaObject].x;
    if (a.rect[kAreaObject].y < icon) copy->y += icon - a.rect[kAreaObject].y;
  }
  copy->attr |= 0x8000c000u;
  tree->attr |= 0x8000c000u;
  if (copy->width != tree->width || copy->height != tree->height) {
    const bool reaches = a.rect[kAreaObject].w >= avail_w || a.rect[kAreaObject].h >= avail_h;
    if (((copy->handle & kHandleResizable) || (copy->elements & kElementMaximise)) && reaches)
      copy->attr |= kAttrMaximised;
    copy->attr &= ~kAttrGeometryTaken;
    apply(tree, *copy);
  }
  return true;
}

// Rule 2.
void anchor_to_corner(obj_rec* tree, const QeRect& design) {
  const int32_t dx = design.x, dy = design.y, dw = design.w, dh = design.h;
  if (tree->width != dw || tree->height != dh) {
    const uint32_t a = tree->attr;
    if (a & (1u << 24)) {
      tree->x = dx, tree->y = dy + dh - tree->height;
    } else if (a & (1u << 25)) {
      tree->x = dx, tree->y = dy;
    } else if (a & (1u << 26)) {
      tree->x = dx + dw - tree->width, tree->y = dy + dh - tree->height;
    } else if (a & (1u << 27)) {
      tree->x = dx + dw - tree->width, tree->y = dy;
    }
  }
  tree->x = std::max(tree->x, 0);
  tree->y = std::max(tree->y, 0);
  if (int64_t{tree->x} + tree->width >= highest_x()) tree->x = highest_x() - tree->width + 1;
  if (int64_t{tree->y} + tree->height >= highest_y()) tree->y = highest_y() - tree->height + 1;
  for (obj_rec* o = tree + 1; o->typ != QE_END_OF_TREE; ++o)
    if (o->typ == QE_L_BOX || o->typ == QE_I_BOX) get_obj_zoom(o);
}

// Rule 3: 0 when the host is missing.
int32_t embed(obj_rec* tree, int32_t position, int32_t flags, Placement* out) {
  const int32_t rsc = position < 0 ? current_rsc() : (position >> 24) & 0xff;
  const int32_t host_tree = (position >> 16) & 0xff, number = position & 0xffff;
  obj_rec* host = nullptr;
  {
    RscScope scope;
    if (rsc_slot(rsc) && rsc_slot(rsc)->name) {
      make_resource_current(rsc);
      host = find_obj(host_tree, number);
    }
  }
  window_rec* hw = host ? find_window_of_obj(host) : nullptr;
  if (!hw || !hw->area_record) return 0;
  if (tree->x != tree->design_rect[0] || tree->y != tree->design_rect[1] || tree->width != tree->design_rect[2] ||
      tree->height != tree->design_rect[3])
    tree->attr |= kAttrCentre;
  const QeRect client = static_cast<const area_rec*>(hw->area_record)->rect[kAreaClient];
  const int32_t low = host->design & 0x0f;
  const int32_t inset = low < 7 ? low : 0;
  QeRect target{client.x + host->x + inset, client.y + client.h + host->y + inset, host->width - 2 * inset,
                host->height - 2 * inset};
  obj_rec copy = *tree;
  const bool keep_aspect = (tree->attr & kAttrCentre) && !(tree->handle & kHandleResizable);
  copy.handle &= ~kHandleCascade;
  copy.attr &= ~(kAttrCentre | kAttrMaximised | 0x200u);
  copy.elements = 0;
  copy.attr |= kAttrServerFrame;
  if (keep_aspect) {
    if (copy.width > target.w || copy.height > target.h) {
      const double ratio = std::max(double(copy.width) / std::max(target.w, 1), double(copy.height) / std::max(target.h, 1));
      copy.width = int32_t(copy.width / ratio);
      copy.height = int32_t(copy.height / ratio);
    }
    copy.x = client.x + host->x + host->width / 2 - copy.width / 2;
    copy.y = client.y + client.h + host->y + host->height / 2 - copy.height / 2;
    copy.attr |= 0xc800;
  } else {
    copy.x = target.x, copy.y = target.y, copy.width = target.w, copy.height = target.h;
  }
  apply(tree, copy);
  tree->attr &= ~kAttrMaximised;
  hw->children.push_back({-1, number, flags & 0x7f000000});
  out->host_window = hw->window;
  out->child_index = int32_t(hw->children.size()) - 1;
  return 1;
}

// Rule 4.
void centre_on_monitor(obj_rec* tree) {
  QeRect m;
  fit_to_monitor(tree->x + tree->width / 2, tree->y + tree->height / 2, &m);
  const bool apart = int64_t{tree->x} + tree->width < m.x || tree->x > int64_t{m.x} + m.w ||
                     int64_t{tree->y} + tree->height < m.y || tree->y > int64_t{m.y} + m.h;
  if (!apart) return;
  tree->x = m.x + m.w / 2 - tree->width / 2;
  tree->y = m.y + m.h / 2 - tree->height / 2;
}

// Rule 5.
void keep_on_screen(obj_rec* tree) {
  area_rec a;
  calc_window_areas(tree, &a);
  const QeRect own = a.rect[kAreaObject];
  const ScreenState& s = screen_state();
  const int32_t sw = s.width_1 + 1, sh = s.height_1 + 1, sx = s.origin_x, sy = 0;
  const QeRect cap = area_present(a.rect[kAreaCaption]) ? a.rect[kAreaCaption] : own;
  if (own.h <= sh && own.w <= sw && cap.y <= highest_y() && own.x <= highest_x() &&
      int64_t{own.x} + own.w >= sx)
    return;
  const int32_t over = frame_overhang(), fw = frame_width(), icon = placement_metrics().icon_line;
  const bool size_fits = own.w <= sw && own.h <= sh;
  obj_rec copy = *tree;
  copy.x = own.x, copy.y = own.y, copy.width = own.w, copy.height = own.h;
  // Back over the right edge and the top as well, not only over the left
  // and the bottom, so that the copy lies on the screen whichever edge the
  // window left by (attribute 0x2 then centres a framed window all the same).
  if (copy.x + over < sx) copy.x = sx - fw;
  if (copy.x > highest_x()) copy.x = highest_x() - copy.width + 1;
  if (copy.y + over < sy + icon) copy.y = icon + sy - fw;
  if (int64_t{copy.y} + copy.height > sh) copy.y = sh - copy.height;
  copy.height = std::min(copy.height, 2 * over + sh - icon);
  copy.width = std::min(copy.width, sw + 2 * over);
  copy.attr |= kAttrCentre;
  copy.attr &= ~kAttrGeometryTaken;
  tree->attr |= kAttrMarked;
  copy.attr |= kAttrMarked;
  if (size_fits) {
    (void)set_attr(tree, kAttrCentre, 1);
    tree->x += copy.x - own.x;
    tree->y += copy.y - own.y;
  } else if ((copy.handle & kHandleResizable) || (copy.elements & kElementMaximise)) {
    apply(tree, copy);
    tree->attr |= kAttrGeometryTaken;
    if (copy.elements & kElementMaximise) tree->attr |= kAttrMaximised;
  } else {
    const uint32_t kept = tree->attr & 0xc000u;
    copy.attr |= 0xc002u;
    apply_frame(tree, copy);
    tree->attr = (tree->attr & ~0xc000u) | kept;
  }
  tree->attr &= ~kAttrMarked;
}

}  // namespace

PlacementMetrics& placement_metrics() {
  static PlacementMetrics m;
  return m;
}

int32_t frame_width() {
  const PlacementMetrics& m = placement_metrics();
  return m.border_setting >= 1 ? m.border_setting : m.system_frame;
}

int32_t frame_overhang() {
  const PlacementMetrics& m = placement_metrics();
  return m.border_setting >= 1 ? m.system_frame - m.border_setting : 0;
}

Placement place_form(obj_rec* tree, int32_t position, int32_t flags, bool open) {
  Placement p;
  p.flags = flags == -1 ? 0 : flags;
  if (!tree) return p;
  if (open) {
    // Corner anchoring compares with the design as it was before this
    // opening recorded the current geometry as the design.
    const QeRect design{tree->design_rect[0], tree->design_rect[1], tree->design_rect[2], tree->design_rect[3]};
    save_reference_geometry(tree);
    if (tree->event_mode == 0 && !(p.flags & kFormNoFit) && window_is_scaled(tree)) {
      save_reference_geometry(tree);
      p.scaled = scale_to_screen(tree);
    }
    if (!test_state_flag(kFlagSelectionList)) anchor_to_corner(tree, design);
    if ((p.flags & kFormEmbedded) == kFormEmbedded && !embed(tree, position, p.flags, &p))
      p.flags &= ~kFormEmbedded;
    if ((p.flags & kFormEmbedded) != kFormEmbedded && !(tree->attr & kAttrCentre)) centre_on_monitor(tree);
  }
  const DrawingState& s = drawing_state();
  if (!s.clip_limit_on && !test_state_flag(kFlagDiffDrawing) && !test_state_flag(kFlagSelectionList) &&
      !task_is_named(current_task(), u"ZuDiveriz")) {
    save_reference_geometry(tree);
    keep_on_screen(tree);
  }
  return p;
}

void fit_window_to_monitor(obj_rec* tree, bool open) {
  if (!tree || drawing_state().clip_limit_on || test_state_flag(kFlagDiffDrawing) || (tree->attr & kAttrMaximised))
    return;
  QeRect m;
  fit_to_monitor(tree->x + tree->width / 2, tree->y + tree->height / 2, &m);
  area_rec a;
  calc_window_areas(tree, &a);
  const int32_t over = frame_overhang(), fw = frame_width();
  obj_rec copy = *tree;
  const bool client = copy.attr & kAttrGeometryTaken;
  if (client) {
    const QeRect own = a.rect[kAreaObject];
    copy.x = own.x, copy.y = own.y, copy.width = own.w, copy.height = own.h;
    copy.attr &= ~kAttrGeometryTaken;
  }
  const obj_rec start = copy;
  copy.width = std::min(copy.width, m.w + 2 * over);
  copy.height = std::min(copy.height, m.h + 2 * over);
  if (open && !(tree->attr & kAttrServerFrame)) {
    if (copy.x + over < m.x) copy.x = m.x - over;
    if (copy.y + over < m.y) copy.y = m.y - over;
    const QeRect own = a.rect[kAreaObject];
    const int32_t to_caption = area_present(a.rect[kAreaCaption])
                                   ? a.rect[kAreaCaption].y - own.y
                                   : a.rect[kAreaClient].h;
    const int32_t top = m.y + m.h;
    if (copy.y - over + to_caption > top - 3) copy.y = top - to_caption - fw - 3;
    if (int64_t{copy.x} + copy.width - over > int64_t{m.x} + m.w) copy.x = m.x + m.w - copy.width + over;
    if (int64_t{copy.y} + copy.height - over > top) copy.y = top - copy.height + over;
  }
  if (copy.x == start.x && copy.y == start.y && copy.width == start.width && copy.height == start.height) return;
  if (client)
    apply_frame(tree, copy);
  else
    apply(tree, copy);
}

}  // namespace qe
