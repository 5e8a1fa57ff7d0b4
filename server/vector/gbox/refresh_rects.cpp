#include "server/vector/gbox/refresh_rects.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "server/core/memory.h"
#include "server/core/server_proto.h"
#include "server/objects/area_rec.h"
#include "server/objects/resources.h"
#include "server/objects/window_areas.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/surface.h"
#include "server/vector/surface_moves.h"

namespace qe {
namespace {

constexpr int64_t kMergeSlack = 1000;  // square pixels a merge may add
constexpr int kCompactRounds = 1000;   // a bound; lists settle long before

int64_t right(const QeRect& r) { return int64_t(r.x) + r.w; }
int64_t top(const QeRect& r) { return int64_t(r.y) + r.h; }
int64_t area(const QeRect& r) { return int64_t(r.w) * r.h; }
bool strictly_overlap(const QeRect& a, const QeRect& b) {
  return a.x < right(b) && right(a) > b.x && a.y < top(b) && top(a) > b.y;
}
QeRect make(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  return {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
}
QeRect bounding(const QeRect& a, const QeRect& b) {
  return make(std::min(a.x, b.x), std::min(a.y, b.y), std::max(right(a), right(b)), std::max(top(a), top(b)));
}

void remove_at(QeRect* list, int32_t& count, int32_t j) {
  std::memmove(list + j, list + j + 1, size_t(count - j - 1) * sizeof(QeRect));
  --count;
}

bool joinable(const QeRect& a, const QeRect& b) {
  if (a.x == b.x && a.w == b.w && (top(a) == b.y || top(b) == a.y)) return true;
  return a.y == b.y && a.h == b.h && (right(a) == b.x || right(b) == a.x);
}

// Corner rectangles of the changed-element scratch, inclusive.
struct Corners {
  int32_t x0, x1, y0, y1;
};
bool share_pixel(const Corners& a, const Corners& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

void raster_size(obj_rec* object, const gbox_rec& box, int32_t& w, int32_t& h) {
  if (box.raster_width > 0 && box.raster_height > 0) {
    w = box.raster_width, h = box.raster_height;
    return;
  }
  w = object->width, h = object->height;
  if (object->attr & kAttrBitmap) return;
  area_rec areas;
  std::memset(&areas, 0xff, sizeof areas);
  if (calc_obj_work_area(object, &areas, 0, 0) >= 0 && area_present(areas.rect[kAreaClient]))
    w = areas.rect[kAreaClient].w, h = areas.rect[kAreaClient].h;
}

}  // namespace

namespace {
const obj_rec* drawn_object = nullptr;
gbox_rec* drawn_box = nullptr;
}  // namespace

DrawnAsBox::DrawnAsBox(const obj_rec* object, gbox_rec* box) : object_(drawn_object), box_(drawn_box) {
  drawn_object = object, drawn_box = box;
}

DrawnAsBox::~DrawnAsBox() { drawn_object = object_, drawn_box = box_; }

gbox_rec* gbox_of_object(const obj_rec* object) {
  if (object && object == drawn_object && object->typ == QE_G_BOX) return drawn_box;
  RscGlobals& g = rsc();
  if (!object || object->typ != QE_G_BOX || !g.gboxes || object->structur < 0 || object->structur >= g.gbox_count)
    return nullptr;
  return &g.gboxes[object->structur];
}

int rect_subtract(const QeRect& a, QeRect* b, QeRect* second) {
  if (!b || !strictly_overlap(a, *b)) return 0;
  const QeRect& r = *b;
  const bool spans_x = a.x <= r.x && right(a) >= right(r), spans_y = a.y <= r.y && top(a) >= top(r);
  if (spans_x && spans_y) return 1;
  QeRect pieces[4];
  int n = 0;
  auto put = [&](int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    if (x1 > x0 && y1 > y0) pieces[n++] = make(x0, y0, x1, y1);
  };
  // Full-width bands below and above a, then the parts left and right of it.
  const int64_t y0 = std::max<int64_t>(r.y, a.y), y1 = std::min(top(r), top(a));
  put(r.x, r.y, right(r), y0);
  put(r.x, y1, right(r), top(r));
  put(r.x, y0, std::max<int64_t>(r.x, a.x), y1);
  put(std::min(right(r), right(a)), y0, right(r), y1);
  if (n > 2) return 0;  // a lies inside b or cuts into one side: b stays whole
  *b = pieces[0];
  if (n == 1) return 2;
  if (second) *second = pieces[1];
  return 3;
}

int32_t merge_rects(QeRect* list, int32_t count) {
  if (!list || count < 2) return count;
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      const QeRect box = bounding(list[i], list[j]);
      if (area(box) >= area(list[i]) + area(list[j]) + kMergeSlack) continue;
      bool crossed = false;
      for (int32_t k = 0; k < count && !crossed; ++k) crossed = k != i && k != j && strictly_overlap(list[k], box);
      if (crossed) continue;
      list[i] = box;
      remove_at(list, count, j);
      j = i;  // try i again against every later rectangle
    }
  }
  for (int32_t i = 0; i < count; ++i)
    for (int32_t j = i + 1; j < count; ++j)
      if (joinable(list[i], list[j])) {
        list[i] = bounding(list[i], list[j]);
        remove_at(list, count, j);
        j = i;
      }
  return count;
}

QeRect* compact_rects(QeRect* list, int32_t* count) {
  if (!list || !count || *count <= 0) return list;
  std::vector<QeRect> v(list, list + *count);
  for (int round = 0; round < kCompactRounds; ++round) {
    const size_t before = v.size();
    v.erase(std::remove_if(v.begin(), v.end(), [](const QeRect& r) { return r.w < 1 || r.h < 1; }), v.end());
    for (size_t i = 0; i < v.size(); ++i)
      for (size_t j = i + 1; j < v.size(); ++j) {
        if (!strictly_overlap(v[i], v[j])) continue;
        QeRect second{};
        const QeRect cut = v[i];
        const int r = rect_subtract(cut, &v[j], &second);
        if (r == 1) v.erase(v.begin() + long(j--));
        if (r == 3) v.push_back(second);
      }
    v.resize(size_t(merge_rects(v.data(), int32_t(v.size()))));
    if (v.size() == before) break;
  }
  const long bytes = long(std::max<size_t>(v.size(), 1) * sizeof(QeRect));
  if (long(v.size()) > long(*count)) {
    auto* grown = static_cast<QeRect*>(mem_realloc(list, long(*count) * long(sizeof(QeRect)), bytes));
    if (!grown) return list;  // the list as it was
    list = grown;
  }
  std::copy(v.begin(), v.end(), list);
  *count = int32_t(v.size());
  return list;
}

QeRect normalize_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (w < 0) x = x + w + 1, w = -w;
  if (h < 0) y = y + h + 1, h = -h;
  return {x, y, w, h};
}

QeRect* g_changed_rects(obj_rec* object, QeRect* list, int32_t* count, int32_t first, int32_t n,
                        const uint8_t* changed) {
  gbox_rec* box = gbox_of_object(object);
  if (!box || !box->element_boxes || !count) return list;
  auto* scratch = static_cast<Corners*>(mem_alloc(long(kChangedRectsRoom) * long(sizeof(Corners))));
  if (!scratch) return list;
  int32_t w = 0, h = 0;
  raster_size(object, *box, w, h);
  // A list past the scratch is not worth tracking either: the whole box.
  bool full = *count >= kChangedRectsRoom;
  int32_t used = 0;
  for (int32_t i = 0; list && !full && i < *count; ++i)
    scratch[used++] = {list[i].x, list[i].x + list[i].w - 1, list[i].y, list[i].y + list[i].h - 1};

  const int32_t m = (box->stored[kGboxFlagsWord] & kGboxMarginFlag) ? 4 : 0;
  int32_t element_count = 0;
  const vector_element* el = gbox_element_array(box, &element_count);
  int32_t from = first;
  if (el && first >= 0 && first < element_count) from = g_group_start(el, first);
  const int32_t end = int32_t(std::min<int64_t>(box->element_box_count, int64_t(first) + n));
  for (int32_t i = std::max(from, 0); !full && i < end; ++i) {
    const gbox_element_box& b = box->element_boxes[i];
    if (!b.x0 && !b.x1 && !b.y0 && !b.y1) continue;
    if (changed && !((changed[i / 8] >> (i % 8)) & 1)) continue;
    Corners c{b.x0 - m, b.x1 + m, b.y0 - m, b.y1 + m};
    if (c.x1 < 0 || c.x0 >= w || c.y1 < 0 || c.y0 >= h) continue;
    c = {std::max(c.x0, 0), std::min(c.x1, w - 1), std::max(c.y0, 0), std::min(c.y1, h - 1)};
    int32_t k = 0;
    while (k < used && !share_pixel(scratch[k], c)) ++k;
    if (k < used) {
      Corners& u = scratch[k];
      u = {std::min(u.x0, c.x0), std::max(u.x1, c.x1), std::min(u.y0, c.y0), std::max(u.y1, c.y1)};
    } else if (used + 1 >= kChangedRectsFull) {
      full = true;
    } else {
      scratch[used++] = c;
    }
  }
  if (full) scratch[0] = {0, w - 1, 0, h - 1}, used = 1;
  auto* out = static_cast<QeRect*>(mem_alloc(long(std::max(used, 1)) * long(sizeof(QeRect))));
  if (out) {
    for (int32_t i = 0; i < used; ++i)
      out[i] = {scratch[i].x0, scratch[i].y0, scratch[i].x1 - scratch[i].x0 + 1, scratch[i].y1 - scratch[i].y0 + 1};
    mem_free(list);
    list = out;
    *count = used;
  }
  mem_free(scratch);
  return list;
}

int ScrollBitmap(uint8_t* pixels, int32_t w, int32_t h, int32_t dx, int32_t dy) {
  if (server_protocol_on()) {
    char line[96];
    std::snprintf(line, sizeof line, "\x0cScrollBitmap(dx=%d,dy=%d,w=%d,h=%d)", dx, dy, w, h);
    write_protocol_line(line);
  }
  if ((dx != 0) == (dy != 0) || !pixels || w <= 0 || h <= 0) return -1;
  display_rec d{};
  d.bits_per_pixel = 32;
  d.bytes_per_line = w * 4;
  d.width = w;
  d.height = h;
  d.row_mode = 1;
  d.clip_on = 1;
  surface_set_depth(pixels, kRowsTopDown, &d);
  d.pixels_size = w * h * 4;
  const int32_t x = std::max(-dx, 0), y = std::max(-dy, 0), tx = std::max(dx, 0), ty = std::max(dy, 0);
  const int32_t bw = w - std::abs(dx), bh = h - std::abs(dy);
  if (server_protocol_on()) {
    char line[96];
    std::snprintf(line, sizeof line, "MoveBitmap(%d,%d,%d,%d,%d,%d)", x, y, bw, bh, tx, ty);
    write_protocol_line(line);
  }
  surface_move_rect32(&d, x, y, bw, bh, tx, ty);
  surface_free_bits(&d);
  return 0;
}

}  // namespace qe
