// The icon-list grid: image size, label sizes, cells in row or column flow,
// image and label rectangles, content size and the current item's place.
#include "server/render/icons/icon_layout.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/forms/gestures.h"
#include "server/objects/area_rec.h"
#include "server/objects/object.h"
#include "server/objects/object_fonts.h"
#include "server/objects/trees.h"
#include "server/objects/window_areas.h"
#include "server/render/text_boxes.h"
#include "server/text/font_cache.h"

namespace qe {
namespace {

constexpr int32_t kZoomOne = 10000;

struct Sizes {
  int32_t s = 32, gap = 4, min18 = 18, min36 = 36;
  int32_t cw = 1, ch = 1;
  bool beside = false, column_flow = false;
};

// The object's font for the measuring, put back afterwards.
class ObjectFont {
 public:
  explicit ObjectFont(const obj_rec* o) : saved_(font_state()) { (void)select_obj_font(o, -1, -1); }
  ~ObjectFont() { restore_font_state(saved_); }
  ObjectFont(const ObjectFont&) = delete;
  ObjectFont& operator=(const ObjectFont&) = delete;

 private:
  FontState saved_;
};

int32_t zoomed(int32_t v, int32_t z) { return z > 1 ? int32_t(int64_t(v) * z / kZoomOne) : v; }

Sizes sizes_of(const obj_rec* o, const ltext_rec& t) {
  Sizes z;
  const int32_t zoom = o->zoom;
  z.s = zoomed((o->attr & QE_SHRINK_ICON) ? 16 : std::max(t.word[kIconSize], 32), zoom);
  z.min18 = zoomed(18, zoom), z.min36 = zoomed(36, zoom);
  z.gap = zoom > 1 ? zoom / 2500 : 4;
  z.cw = std::max(font_state().char_width, 1);
  z.ch = std::max(font_state().line_height, 1);
  z.beside = (o->attr & (QE_ICONPLACEMENT_LEFT | QE_ICONPLACEMENT_RIGHT)) != 0;
  z.column_flow = (o->attr & QE_HORIZONTAL_SLIDER) != 0;
  return z;
}

const char16_t* label_of(const ltext_rec& t, int32_t i) {
  const char16_t* s = t.lines && i < t.line_count ? t.lines[i] : nullptr;
  return s && *s ? s : nullptr;
}

struct Labels {
  std::vector<QeRect> size;  // w and h only
  int32_t widest = 0, highest = 0, sum = 0;
  bool any = false;
};

Labels measure_labels(const obj_rec* o, const ltext_rec& t, const Sizes& z) {
  Labels l;
  l.size.resize(size_t(t.line_count));
  const int32_t spacing = z.beside ? t.line_distance[0] : 0;
  for (int32_t i = 0; i < t.line_count; ++i) {
    const char16_t* text = label_of(t, i);
    if (!text) continue;
    int32_t widest = 0, total = 0, most = 0, lines = 0;
    measure_text_lines(reinterpret_cast<const qe_wchar*>(text), 1000, 1000, &widest, &total, &most, &lines);
    int32_t w = std::max(widest + 4, 18), h = std::max(z.ch + 4 + spacing, 18);
    h = std::max(h, total);
    if (h > z.s - 10 && lines > 1) h += z.ch;
    ++h;
    w = zoomed(w, o->zoom), h = zoomed(h, o->zoom);
    l.size[size_t(i)] = {0, 0, w, h};
    l.widest = std::max(l.widest, w), l.highest = std::max(l.highest, h), l.sum += w;
    l.any = true;
  }
  return l;
}

struct Grid {
  int32_t pitch_x = 0, pitch_y = 0, label_offset = 0, image_offset = 0;
  int32_t columns = 1, visible_rows = 0, rows = 1, columns_used = 1, rows_used = 0;
};

Grid grid_of(const obj_rec* o, const Sizes& z, const Labels& l, int32_t width, int32_t height) {
  Grid g;
  const int32_t s = z.s;
  g.pitch_x = std::max(l.any ? l.widest : s + 8, s + 2 * (s / 4));
  if (!z.beside) {
    g.pitch_y = s + 3 * z.gap + l.highest;
    g.label_offset = l.any ? l.highest + 2 * z.gap : z.gap;
  } else {
    g.pitch_y = (o->attr & QE_SHRINK_ICON) ? std::max(l.highest, z.min18)
                                           : std::max(std::max(s, l.highest) + 2 * z.gap, z.min36);
    g.image_offset = (g.pitch_y - s) / 2;
    g.pitch_x = l.widest + 2 * s + z.cw;
  }
  g.columns = std::max(1, width / std::max(g.pitch_x, 1));
  g.visible_rows = height / std::max(g.pitch_y, 1);
  return g;
}

bool ensure_rects(ltext_rec& t) {
  if (t.rect_count == t.line_count && t.cell_rects) return true;
  for (int32_t** a : {&t.cell_rects, &t.image_rects, &t.label_rects}) {
    checked_free(*a);
    *a = nullptr;
  }
  t.rect_count = 0;
  if (t.line_count <= 0) return false;
  const long n = long(t.line_count) * 4;
  for (int32_t** a : {&t.cell_rects, &t.image_rects, &t.label_rects})
    *a = static_cast<int32_t*>(qe_calloc(n, sizeof(int32_t)));
  if (!t.cell_rects || !t.image_rects || !t.label_rects) return false;
  t.rect_count = t.line_count;
  return true;
}

void put(int32_t* rects, int32_t i, const QeRect& r) {
  int32_t* p = rects + size_t(i) * 4;
  p[0] = r.x, p[1] = r.y, p[2] = r.w, p[3] = r.h;
}

// Cells of both flows; for column flow each closed column takes its final width.
void place_cells(const obj_rec* o, ltext_rec& t, const Sizes& z, const Labels& l, Grid& g) {
  const int32_t n = t.line_count;
  if (!z.column_flow) {
    for (int32_t i = 0; i < n; ++i)
      put(t.cell_rects, i, {(i % g.columns) * g.pitch_x, -(i / g.columns + 1) * g.pitch_y, g.pitch_x, g.pitch_y});
    g.rows_used = (n + g.columns - 1) / g.columns;
    g.columns_used = std::min(n, g.columns);
    return;
  }
  const int32_t rows = std::max(g.visible_rows, 1);
  const int32_t average = n > 0 ? l.sum / n : 0;
  const int32_t least = average + 2 * z.s + ((o->attr & QE_ICONPLACEMENT_LEFT) ? 16 : 0);
  int32_t x = 0;
  for (int32_t first = 0; first < n; first += rows) {
    const int32_t last = std::min(first + rows, n);
    const int32_t width = std::max(g.pitch_x, least);
    for (int32_t i = first; i < last; ++i) put(t.cell_rects, i, {x, -(i - first + 1) * g.pitch_y, width, g.pitch_y});
    x += width;
  }
  g.rows_used = std::min(n, rows);
  g.columns_used = (n + rows - 1) / rows;
}

void place_images(const obj_rec* o, ltext_rec& t, const Sizes& z, const Labels& l, const Grid& g) {
  const int32_t s = z.s, spacing = t.line_distance[0];
  for (int32_t i = 0; i < t.line_count; ++i) {
    const QeRect c = icon_rect(t.cell_rects, t, i);
    const QeRect lab = l.size[size_t(i)];
    const int32_t row = -c.y / std::max(g.pitch_y, 1) - 1;
    QeRect img{}, txt{};
    if (!z.beside) {
      img = {c.x + c.w - (s + c.w) / 2, c.y + g.label_offset - spacing * row, s, s};
      txt = {img.x + s / 2 - lab.w / 2, img.y - 4 - lab.h, lab.w, lab.h};
    } else if (o->attr & QE_ICONPLACEMENT_LEFT) {
      img = {c.x + s / 4, c.y + g.image_offset, s, s};
      txt = {img.x + s + s / 8, c.y + (c.h - lab.h) / 2, lab.w, lab.h};
    } else {
      img = {c.x + c.w - s, c.y + g.image_offset, s, s};
      txt = {img.x - s / 8 - lab.w, c.y + (c.h - lab.h) / 2, lab.w, lab.h};
    }
    put(t.image_rects, i, img);
    put(t.label_rects, i, l.any && lab.w > 0 ? txt : QeRect{});
  }
}

void content_size(ltext_rec& t) {
  int32_t right = 0, lowest = 0;
  for (int32_t i = 0; i < t.rect_count; ++i)
    for (const int32_t* a : {t.cell_rects, t.image_rects, t.label_rects}) {
      const QeRect r = icon_rect(a, t, i);
      if (r.w <= 0 && r.h <= 0) continue;
      right = std::max(right, r.x + r.w), lowest = std::min(lowest, r.y);
    }
  t.word[kIconContentWidth] = t.rect_count > 0 ? right + 16 : 0;
  t.word[kIconContentHeight] = -lowest;
}

void place_current(obj_rec* o, ltext_rec& t, const Sizes& z, const Grid& g) {
  t.word[kIconRows] = z.column_flow ? std::max(g.visible_rows, 1) : g.rows_used;
  t.word[kIconColumns] = std::max(g.columns_used, 1);
  if ((o->handle & QE_MULTIPLE) && t.word[kIconCurrent] < 0) {
    t.word[kIconCurrentColumn] = t.word[kIconCurrentRow] = 0;
    return;
  }
  if (t.word[kIconCurrent] < 0 || t.line_count <= 0) {
    t.word[kIconCurrentColumn] = t.word[kIconCurrentRow] = -1;
    return;
  }
  (void)set_icon_list_current(o, t.word[kIconCurrent]);
}

// Row-major for row flow, column-major for column flow.
void grid_place(const obj_rec* o, const ltext_rec& t, int32_t item, int32_t* column, int32_t* row) {
  const int32_t columns = std::max(t.word[kIconColumns], 1), rows = std::max(t.word[kIconRows], 1);
  if (o->attr & QE_HORIZONTAL_SLIDER) *column = item / rows, *row = item % rows;
  else *column = item % columns, *row = item / columns;
}

QeRect view_of(const obj_rec* o, const area_rec* work) {
  return work ? work->rect[kAreaClient] : QeRect{0, 0, o->width, o->height};
}

// The image and the label together; an empty label adds nothing.
QeRect item_box(const ltext_rec& t, int32_t i) {
  const QeRect img = icon_rect(t.image_rects, t, i), lab = icon_rect(t.label_rects, t, i);
  if (lab.w <= 0 || lab.h <= 0) return img;
  const int32_t x = std::min(img.x, lab.x), y = std::min(img.y, lab.y);
  return {x, y, std::max(img.x + img.w, lab.x + lab.w) - x, std::max(img.y + img.h, lab.y + lab.h) - y};
}

bool holds(const QeRect& r, int32_t x, int32_t y) { return x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h; }

}  // namespace

ltext_rec* icon_list_of(const obj_rec* o) { return ltext_of_object(o); }

QeRect icon_rect(const int32_t* rects, const ltext_rec& t, int32_t i) {
  if (!rects || i < 0 || i >= t.rect_count) return {};
  const int32_t* p = rects + size_t(i) * 4;
  return {p[0], p[1], p[2], p[3]};
}

int32_t icon_list_item_size(const obj_rec* o) {
  const ltext_rec* t = icon_list_of(o);
  if (!t) return 0;
  return (o->attr & QE_SHRINK_ICON) ? 16 : std::max(t->word[kIconSize], 32);
}

int32_t layout_icon_list(obj_rec* o, const area_rec* work) {
  ltext_rec* t = icon_list_of(o);
  if (!t || t->word[kIconCurrent] == -2) return 0;
  const ObjectFont font(o);
  const QeRect view = view_of(o, work);
  const Sizes z = sizes_of(o, *t);
  const Labels l = measure_labels(o, *t, z);
  Grid g = grid_of(o, z, l, view.w, view.h);
  if (ensure_rects(*t)) {
    place_cells(o, *t, z, l, g);
    place_images(o, *t, z, l, g);
  }
  content_size(*t);
  t->word[kIconPitchX] = g.pitch_x, t->word[kIconPitchY] = g.pitch_y;
  if (!test_state_flag(kFlagIconListCopy)) place_current(o, *t, z, g);
  if (z.s != t->cached_size) {
    drop_icon_list_images(*t);
    t->cached_size = z.s;
  }
  if (o->zoom > 1) store_obj_zoom(o, o->zoom);
  return g.pitch_x;
}

int32_t icon_list_current(const obj_rec* o) {
  const ltext_rec* t = icon_list_of(o);
  if (!t) return -1;
  const int32_t column = t->word[kIconCurrentColumn], row = t->word[kIconCurrentRow];
  if (column == -1 || row == -1) return t->word[kIconCurrent];
  const int32_t item = (o->attr & QE_HORIZONTAL_SLIDER) ? column * std::max(t->word[kIconRows], 1) + row
                                                        : row * std::max(t->word[kIconColumns], 1) + column;
  return std::clamp(item, -1, t->line_count - 1);
}

int32_t set_icon_list_current(obj_rec* o, int32_t item) {
  ltext_rec* t = icon_list_of(o);
  if (!t) return -1;
  if (t->line_count <= 0) {
    t->word[kIconCurrent] = t->word[kIconCurrentColumn] = t->word[kIconCurrentRow] = -1;
    return -1;
  }
  item = std::clamp(item, 0, t->line_count - 1);
  t->word[kIconCurrent] = item;
  grid_place(o, *t, item, &t->word[kIconCurrentColumn], &t->word[kIconCurrentRow]);
  return item;
}

int32_t icon_list_scroll_to(obj_rec* o, int32_t item, const area_rec* work, int32_t* h_pos, int32_t* v_pos) {
  const ltext_rec* t = icon_list_of(o);
  if (!t || item < 0 || item >= t->rect_count) return -1;
  const QeRect view = view_of(o, work);
  const QeRect box = item_box(*t, item);
  if (o->attr & QE_HORIZONTAL_SLIDER) {
    if (box.x + box.w > view.w + *h_pos) {
      const int32_t next = (item / std::max(t->word[kIconRows], 1) + 1) * std::max(t->word[kIconRows], 1);
      *h_pos = next < t->rect_count ? item_box(*t, next).x - view.w
                                    : std::max(t->word[kIconContentWidth] - view.w, 0);
      return QE_WINDOW_RIGHT;
    }
    if (box.x >= *h_pos) return -1;
    *h_pos = icon_rect(t->image_rects, *t, item).x - icon_rect(t->image_rects, *t, 0).x;
    return QE_WINDOW_LEFT;
  }
  if (-box.y <= view.h + *v_pos) {
    const int32_t depth = -icon_rect(t->image_rects, *t, item).y + icon_rect(t->image_rects, *t, 0).y;
    if (depth >= *v_pos) return -1;
    *v_pos = depth;
    return QE_WINDOW_DOWN;
  }
  int32_t ch = 0;
  {
    const ObjectFont font(o);
    ch = std::max(font_state().line_height, 1);
  }
  *v_pos = std::abs(view.h + box.y) + ch;
  return QE_WINDOW_UP;
}

bool icon_grid_origin(const obj_rec* o, int32_t* x, int32_t* y, QeRect* area) {
  area_rec a;
  std::memset(&a, -1, sizeof a);
  if (!o || calc_obj_work_area(o, &a, 0, 0) != 0) return false;
  const QeRect c = a.rect[kAreaClient];
  if (!area_present(c)) return false;
  *x = c.x - o->h_pos * o->h_step, *y = c.y + c.h + o->v_pos * o->v_step;
  if (area) *area = c;
  return true;
}

int32_t icon_list_item_at(const obj_rec* o, int32_t px, int32_t py) {
  const ltext_rec* t = icon_list_of(o);
  int32_t ox = 0, oy = 0;
  QeRect c{};
  if (!t || t->rect_count <= 0 || !icon_grid_origin(o, &ox, &oy, &c) || !holds(c, px, py)) return -1;
  const int32_t x = px - ox, y = py - oy;
  for (int32_t i = 0; i < t->rect_count; ++i)
    if (holds(icon_rect(t->image_rects, *t, i), x, y) || holds(icon_rect(t->label_rects, *t, i), x, y)) return i;
  return -1;
}

void clamp_list_view(obj_rec* o, const area_rec* work) {
  const ltext_rec* t = icon_list_of(o);
  if (!t) return;
  if (t->line_count <= 0) {
    o->v_pos = o->h_pos = o->v_length = o->h_length = 0;
    o->v_step = o->h_step = 1;
    return;
  }
  const QeRect v = view_of(o, work);
  const int32_t vs = std::max<int32_t>(o->v_step, 1), hs = std::max<int32_t>(o->h_step, 1);
  const int32_t border = work ? std::max((o->width - v.w) / 2, 0) : 0;
  const int32_t v_range = std::abs(t->word[kIconContentHeight] + 8) / vs - v.h / vs;
  const int32_t h_range = std::abs(t->word[kIconContentWidth] - 2 * border) / hs - v.w / hs;
  o->v_length = std::max(v_range, 0);
  o->h_length = int16_t(std::clamp(h_range, 0, 0x7fff));
  o->v_pos = std::clamp(o->v_pos, 0, o->v_length);
  o->h_pos = int16_t(std::clamp<int32_t>(o->h_pos, 0, o->h_length));
}

void drop_icon_list_images(ltext_rec& t) {
  for (int32_t i = 0; t.cached_images && i < t.cached_count; ++i) mem_free(t.cached_images[i]);
  checked_free(t.cached_images);
  t.cached_images = nullptr;
  t.cached_count = 0;
}

}  // namespace qe
