// Icon lists on the screen: the scroll range settled on the laid-out grid,
// the frame with automatic scroll bars, the items that meet the clip and
// the background the grid leaves free.
#include "server/render/icons/icon_lists.h"

#include <algorithm>
#include <cstring>

#include "library/core/heap.h"
#include "library/images/bitmap.h"
#include "server/core/obj_visible.h"
#include "server/forms/draw_env.h"
#include "server/forms/pressed_objects.h"
#include "server/forms/standin_forms.h"
#include "server/forms/style_box.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/objects/trees.h"
#include "server/objects/window_areas.h"
#include "server/render/draw2d.h"
#include "server/render/icons/icon_layout.h"
#include "server/render/pictures/display_images.h"
#include "server/render/pictures/image_draw.h"
#include "server/render/pictures/object_images.h"
#include "server/render/server_palette.h"
#include "server/render/text_boxes.h"
#include "server/render/visible_pieces.h"
#include "server/text/lists/list_draw.h"
#include "server/text/lists/list_draw_detail.h"
#include "server/web/web_state.h"
#include "server/win32/draw_targets.h"

namespace qe {
namespace {

constexpr int16_t kVerticalBars = QE_UP_ARROW | QE_DOWN_ARROW | QE_VSLIDE;
constexpr int16_t kHorizontalBars = QE_LEFT_ARROW | QE_RIGHT_ARROW | QE_HSLIDE;
constexpr uint32_t kHandleDragBits = QE_ENABLE_DRAG_DROP | 0x40000;
constexpr uint32_t kHandleFocus = 0x400;
constexpr int32_t kSeeThrough = 254;
constexpr int16_t kDragFrame = 6;
constexpr int kFlagCellCopy = 132, kFlagObjectDrawing = 135;

bool bit(const uint8_t* marks, int32_t i) { return marks && ((marks[i >> 3] >> (i & 7)) & 1); }

bool column_flow(const obj_rec* o) { return (o->attr & QE_HORIZONTAL_SLIDER) != 0; }

bool is_selected(const obj_rec* o, const ltext_rec& t, int32_t i) {
  return (o->handle & QE_MULTIPLE) ? bit(t.marks, i) : i == t.word[kIconCurrent];
}

// The grid's origin in window coordinates: the work area's top-left corner
// moved by the scroll positions.
struct View {
  QeRect area;
  int32_t ox, oy;
  QeRect at(const QeRect& r) const { return {ox + r.x, oy + r.y, r.w, r.h}; }
};

View view_of(const obj_rec* o) {
  View v{};
  if (!icon_grid_origin(o, &v.ox, &v.oy, &v.area)) v = {};
  return v;
}

// Narrows the current clip to a window rectangle.
void clip_to(const QeRect& r) {
  const DrawingState& ds = drawing_state();
  QeRect c{r.x + ds.origin_x, r.y + ds.origin_y, r.w, r.h};
  if (ds.clip_on && !intersect_rects(c, ds.clip, &c)) c = {};
  set_clip(&c);
}

// Scroll positions count pixels: item rectangles and scrolling into view
// share one unit.
void clamp_view(obj_rec* o, const area_rec& a) {
  o->v_step = o->h_step = 1;
  clamp_list_view(o, &a);
}

bool settle(obj_rec* o, area_rec* a) {
  std::memset(a, -1, sizeof *a);
  if (calc_obj_work_area(o, a, -1, -1) != 0) return false;
  clamp_view(o, *a);
  (void)layout_icon_list(o, a);
  clamp_view(o, *a);
  return true;
}

int32_t dark(int32_t c) { return server_palette().shade_dark[size_t(c & 0xff)]; }

int32_t item_colour(const obj_rec* o, const ltext_rec& t, int32_t i, int32_t colour, int32_t state) {
  const int32_t base = colour == -1 ? list_background(o) : colour;
  const bool hot = i == t.word[kIconHot];
  if (state != kIconItemNormal || is_selected(o, t, i)) {
    if (o->handle & kHandleFocus) return hot ? kIconFocusHot : kIconFocusSelected;
    const int32_t c = label_color_for(dark(base));
    return hot ? dark(c) : c;
  }
  return hot ? label_color_for(dark(base)) : base;
}

struct Bmp {
  const uint8_t* data = nullptr;
  long size = 0;
  int32_t w = 0, h = 0;
};

int32_t le32(const uint8_t* p) {
  int32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

// The item's display image, converted once and kept until the image size
// changes; what the converter does not take is drawn as it is.
Bmp item_image(ltext_rec& t, int32_t i) {
  const bool own = t.item_images && i < t.item_image_count && t.item_images[i];
  if ((!t.values && !own) || i >= t.line_count) return {};
  long n = 0;
  if (t.cached_count != t.line_count) {
    drop_icon_list_images(t);
    t.cached_images = static_cast<void**>(qe_calloc(t.line_count, long(sizeof(void*))));
    if (!t.cached_images) return {};
    t.cached_count = t.line_count;
  }
  const uint8_t* source = nullptr;
  if (!t.cached_images[i]) {
    source = own ? t.item_images[i] : object_image(kCurrentResource, t.values[i], &n);
    if (own) n = qe_get_image_size(source);
    // Slot buffers are larger than the image they hold.
    if (const long exact = qe_get_image_size(source); exact > 0 && exact < n) n = exact;
    t.cached_images[i] = get_display_bitmap(source, int32_t(std::min<long>(n, INT32_MAX)), t.cached_size);
  }
  const auto* p = static_cast<const uint8_t*>(t.cached_images[i]);
  if (!p) return {source, n, t.cached_size, t.cached_size};
  return {p, le32(p + 2), le32(p + 18), std::abs(le32(p + 22))};
}

void draw_item(obj_rec* o, ltext_rec& t, const View& v, int32_t i, int32_t colour, int32_t state) {
  const QeRect cell = v.at(icon_rect(t.cell_rects, t, i)), img = v.at(icon_rect(t.image_rects, t, i));
  const QeRect lab = v.at(icon_rect(t.label_rects, t, i));
  const int32_t c = item_colour(o, t, i, colour, state);
  const Bmp b = item_image(t, i);
  const bool smaller = b.w < img.w || b.h < img.h;
  if (o->color != kSeeThrough) {
    fill_frame_ring(o, cell.x, cell.y, cell.w, cell.h, img.x, img.y, img.w, img.h, c);
    if (smaller) fill_object_background(o, img.x, img.y, img.w, img.h, c);
    if (colour != -1 && colour != o->color && lab.w > 0) fill_object_background(o, lab.x, lab.y, lab.w, lab.h, c);
  }
  // Zoomed images may come out smaller than their place: centred.
  if (b.data) draw_image_at(img.x + std::max(img.w - b.w, 0) / 2, img.y + std::max(img.h - b.h, 0) / 2, img.w,
                            b.data, b.size, c, 1, 1);
  const char16_t* text = t.lines && i < t.line_count ? t.lines[i] : nullptr;
  if (text && *text && lab.w > 0) {
    const bool below = !(o->attr & (QE_ICONPLACEMENT_LEFT | QE_ICONPLACEMENT_RIGHT));
    draw_text_lines(lab.x, lab.y, lab.w, lab.h, 0, 0, reinterpret_cast<const qe_wchar*>(text), 0,
                    list_text_colour(o), 0, below ? 2 : 0);
  }
}

// What the grid leaves free of the work area: right of the grid, below it
// and after the last item in its row (or column).
void fill_free(obj_rec* o, const ltext_rec& t, const View& v) {
  const QeRect& a = v.area;
  const int32_t back = list_background(o);
  if (t.rect_count <= 0) {
    fill_object_background(o, a.x, a.y, a.w, a.h, back);
    return;
  }
  int32_t right = 0, lowest = 0;
  for (int32_t i = 0; i < t.rect_count; ++i) {
    const QeRect c = icon_rect(t.cell_rects, t, i);
    right = std::max(right, c.x + c.w), lowest = std::min(lowest, c.y);
  }
  const int32_t rx = v.ox + right, by = v.oy + lowest;
  if (rx < a.x + a.w) fill_object_background(o, rx, a.y, a.x + a.w - rx, a.h, back);
  if (by > a.y) fill_object_background(o, a.x, a.y, a.w, by - a.y, back);
  const QeRect last = v.at(icon_rect(t.cell_rects, t, t.rect_count - 1));
  if (column_flow(o)) {
    if (last.y > by) fill_object_background(o, last.x, by, last.w, last.y - by, back);
  } else if (last.x + last.w < rx) {
    fill_object_background(o, last.x + last.w, last.y, rx - last.x - last.w, last.h, back);
  }
}

void draw_frame(obj_rec* o, const ltext_rec& t, area_rec* a) {
  const int was = clear_state_flag(kFlagIconFrame);
  const int32_t colour = t.line_count > 0 ? list_background(o) : kOwnColour;
  // The ring between the frame and the work area (window coordinates); the
  // frame and the bars are drawn over it.
  area_rec w;
  std::memset(&w, -1, sizeof w);
  const bool placed = o->color != kSeeThrough && calc_obj_work_area(o, &w, 0, 0) == 0;
  const QeRect outer = w.rect[kAreaObject], work = w.rect[kAreaClient];
  if (placed && area_present(outer) && area_present(work))
    fill_frame_ring(o, outer.x, outer.y, outer.w, outer.h, work.x, work.y, work.w, work.h, list_background(o));
  draw_style_box(o, o->handle, get_obj_text_ptr(o), 0, o->attr, colour, o->design, a, o->v_pos, o->v_length,
                 o->h_pos, o->h_length, 0);
  if (was) set_state_flag(kFlagIconFrame);
}

// Automatic bars: the list that needs scrolling gets them and is settled again.
void add_bars(obj_rec* o, area_rec* a, int32_t v_pos, int32_t v_length, int32_t h_pos, int32_t h_length) {
  if (o->attr & QE_NO_AUTO_SLIDER) return;
  if (column_flow(o) ? o->h_length <= 0 : o->v_length <= 0) return;
  o->elements |= column_flow(o) ? kHorizontalBars : kVerticalBars;
  o->v_pos = v_pos, o->v_length = v_length, o->h_pos = int16_t(h_pos), o->h_length = int16_t(h_length);
  (void)settle(o, a);
}

void bring_current_into_view(obj_rec* o, ltext_rec& t, const area_rec& a) {
  if (!(t.word[kIconFlags] & kIconScrollToCurrent)) return;
  t.word[kIconFlags] &= ~kIconScrollToCurrent;
  if (t.line_count <= 0) return;
  const int32_t item = std::clamp(t.word[kIconCurrent], 0, t.line_count - 1);
  t.word[kIconCurrent] = item;
  int32_t h = o->h_pos, v = o->v_pos;
  if (icon_list_scroll_to(o, item, &a, &h, &v) == -1) return;
  o->h_pos = int16_t(std::clamp<int32_t>(h, 0, o->h_length));
  o->v_pos = std::clamp(v, 0, o->v_length);
}

void select_first(obj_rec* o, ltext_rec& t) {
  if (!(o->handle & QE_SINGLE) || t.word[kIconCurrent] >= 0 || t.line_count <= 0) return;
  (void)set_icon_list_current(o, 0);
  if (t.marks) t.marks[0] |= 1;
}

// While the list's own event runs, or flag 132 asks for it, and a browser
// watches, a cell is drawn off-screen and shown in one copy: the browser
// never takes a picture of a half-drawn cell.
class CellCopy {
 public:
  CellCopy(const obj_rec* o, const View& v, const QeRect& cell) {
    if (!web_state().display_on || drawing_to_shadow()) return;
    if (!test_state_flag(kFlagCellCopy) && handled_object() != o) return;
    QeRect c{};
    if (!intersect_rects(v.at(cell), v.area, &c)) return;
    const DrawingState& ds = drawing_state();
    area_[0] = c.x + ds.origin_x, area_[1] = c.y + ds.origin_y, area_[2] = c.w, area_[3] = c.h;
    // The copy starts as the window shows it: a see-through list fills nothing.
    shadow_ = begin_shadow_drawing(area_, kRowTableMarker, 0);
    if (!shadow_) return;
    flag_was_ = test_state_flag(kFlagObjectDrawing);
    (void)set_state_flag(kFlagObjectDrawing);
  }
  ~CellCopy() {
    if (!shadow_) return;
    (void)copy_shadow_to_window(1, area_);
    (void)end_shadow_drawing(0, shadow_);
    if (!flag_was_) clear_state_flag(kFlagObjectDrawing);
  }
  CellCopy(const CellCopy&) = delete;
  CellCopy& operator=(const CellCopy&) = delete;

 private:
  shadow_handle* shadow_ = nullptr;
  int32_t area_[4] = {};
  int flag_was_ = 0;
};

}  // namespace

int32_t draw_icon_list(obj_rec* o, obj_rec*, const QeRect* clip, int32_t mode, int32_t count) {
  ltext_rec* t = icon_list_of(o);
  if (!t || !obj_is_visible(o)) return 0;
  const ListDrawing drawing(o, true);
  if (!drawing.ok) return 0;
  const bool whole = mode == kIconDrawAll || mode == kIconDrawLaidOut;
  const bool scrolling = o == scrolled_view_object();
  if (o != tree_head(o) && (o->handle & kHandleDragBits)) o->design = kDragFrame;
  if (whole && !scrolling) o->elements &= int16_t(~(kVerticalBars | kHorizontalBars));
  const int32_t v_pos = o->v_pos, v_length = o->v_length, h_pos = o->h_pos, h_length = o->h_length;
  area_rec a;
  if (!settle(o, &a)) return 0;
  bring_current_into_view(o, *t, a);
  if (whole) {
    if (!scrolling) add_bars(o, &a, v_pos, v_length, h_pos, h_length);
    draw_frame(o, *t, &a);
  }
  select_first(o, *t);
  const View v = view_of(o);
  QeRect c = v.area;
  if (clip && !intersect_rects(c, *clip, &c)) return 0;
  clip_to(c);
  int32_t first = 0, last = t->rect_count;
  if (mode >= 0) first = mode, last = std::min(t->rect_count, mode + std::max(count, 1));
  int32_t drawn = 0;
  for (int32_t i = std::max(first, 0); i < last; ++i) {
    if (mode == kIconDrawSelected && !is_selected(o, *t, i)) continue;
    if (!rects_overlap(v.at(icon_rect(t->cell_rects, *t, i)), c)) continue;
    draw_item(o, *t, v, i, -1, kIconItemNormal);
    ++drawn;
  }
  if (whole) fill_free(o, *t, v);
  return drawn;
}

void draw_icon_list_item(obj_rec* o, int32_t item, int32_t colour, int32_t state) {
  ltext_rec* t = icon_list_of(o);
  if (!t || item < 0 || item >= t->rect_count) return;
  const ListDrawing drawing(o, true);
  if (!drawing.ok) return;
  const View v = view_of(o);
  clip_to(v.area);
  const CellCopy copy(o, v, icon_rect(t->cell_rects, *t, item));
  draw_item(o, *t, v, item, colour, state);
}

int32_t icon_list_scroll_current(obj_rec* o, int32_t keep) {
  ltext_rec* t = icon_list_of(o);
  if (!t || t->line_count <= 0) return 0;
  if (keep && !(o->handle & kHandleFocus)) return 0;
  int32_t item = t->word[kIconCurrent];
  if (item < 0 && (o->handle & QE_SINGLE)) {
    for (int32_t i = 0; i < t->line_count && item < 0; ++i)
      if (bit(t->marks, i)) item = i;
  }
  if (item < 0) item = icon_list_current(o);
  item = std::clamp(item, 0, t->line_count - 1);
  t->word[kIconCurrent] = item;
  if (t->marks) {
    if (keep && !(o->handle & QE_MULTIPLE)) std::memset(t->marks, 0, size_t(t->line_count / 8 + 1));
    t->marks[item >> 3] = uint8_t(t->marks[item >> 3] | (1u << (item & 7)));
  }
  return draw_icon_list(o, nullptr, nullptr, item, 1) > 0 ? 1 : 0;
}

}  // namespace qe
