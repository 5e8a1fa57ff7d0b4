#include "server/vector/surface_moves.h"

#include <algorithm>
#include <cstring>

#include "server/core/memory.h"

namespace qe {

RectList rect_list;

namespace {

inline constexpr int kFlagRecordMoves = 155;

struct Move {
  int64_t x, y, w, h, dx, dy;
};

// Cuts source and destination to the surface; false when nothing is left.
bool clip_move(const display_rec* d, Move& m) {
  const int64_t W = d->width, H = d->height;
  if (m.x < 0) m.dx -= m.x, m.w += m.x, m.x = 0;
  if (m.y < 0) m.dy -= m.y, m.h += m.y, m.y = 0;
  m.w = std::min(m.w, W - m.x), m.h = std::min(m.h, H - m.y);
  if (m.dx < 0) m.x -= m.dx, m.w += m.dx, m.dx = 0;
  if (m.dy < 0) m.y -= m.dy, m.h += m.dy, m.dy = 0;
  m.w = std::min({m.w, W - m.dx, W - m.x}), m.h = std::min({m.h, H - m.dy, H - m.y});
  return m.w > 0 && m.h > 0 && d->rows && d->pixels;
}

void copy_rows(display_rec* d, const Move& m) {
  const int64_t bpp = std::max(d->bytes_per_pixel, 1), bytes = m.w * bpp;
  auto row = [&](int64_t k) {
    const int64_t src = d->rows[m.y + k] + m.x * bpp, dst = d->rows[m.dy + k] + m.dx * bpp;
    if (src < 0 || dst < 0 || src + bytes > d->pixels_size || dst + bytes > d->pixels_size) return;
    // memmove copies backwards when the destination lies right of the source on one row.
    std::memmove(d->pixels + dst, d->pixels + src, size_t(bytes));
  };
  // Destination rows after the source rows in the table: last row first.
  if (m.dy > m.y) {
    for (int64_t k = m.h - 1; k >= 0; --k) row(k);
  } else {
    for (int64_t k = 0; k < m.h; ++k) row(k);
  }
}

int64_t right(const QeRect& r) { return int64_t(r.x) + r.w; }
int64_t bottom(const QeRect& r) { return int64_t(r.y) + r.h; }
int64_t area(const QeRect& r) { return int64_t(r.w) * r.h; }
bool spans_vertically(const QeRect& r, const QeRect& s) { return r.y <= s.y && bottom(r) >= bottom(s); }
QeRect rect(int64_t x, int64_t y, int64_t w, int64_t h) { return {int32_t(x), int32_t(y), int32_t(w), int32_t(h)}; }

}  // namespace

int surface_blit(display_rec* d, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dx, int32_t dy) {
  if (!d) return 0;
  Move m{x, y, w, h, dx, dy};
  if (!clip_move(d, m)) return 0;
  copy_rows(d, m);
  return 1;
}

int surface_move_rect32(display_rec* d, int32_t x, int32_t y, int32_t w, int32_t h, int32_t dx, int32_t dy) {
  if (!d || d->bytes_per_pixel != 4) return 0;
  Move m{x, y, w, h, dx, dy};
  if (!clip_move(d, m)) return 0;
  copy_rows(d, m);
  if (test_state_flag(kFlagRecordMoves) && rect_list.items && rect_list.count < rect_list.capacity - 1)
    rect_list.items[rect_list.count++] = rect(m.dx + d->origin_x, m.dy + d->origin_y, m.w, m.h);
  return 1;
}

void rect_list_alloc(int32_t capacity) {
  rect_list.count = 0;
  rect_list.capacity = 0;
  rect_list.items = capacity > 0 ? static_cast<QeRect*>(mem_alloc(long(capacity) * long(sizeof(QeRect)))) : nullptr;
  if (rect_list.items) rect_list.capacity = capacity;
}

void rect_list_free() {
  mem_free(rect_list.items);
  rect_list = RectList{};
}

int split_rect_union(const QeRect& a, const QeRect& b, QeRect* out1, QeRect* out2, QeRect* out3) {
  const int64_t bx = std::min(a.x, b.x), by = std::min(a.y, b.y);
  const QeRect box = rect(bx, by, std::max(right(a), right(b)) - bx, std::max(bottom(a), bottom(b)) - by);
  QeRect pieces[3];
  int n = 0;
  auto put = [&](const QeRect& r) {
    if (r.w > 0 && r.h > 0) pieces[n++] = r;
  };
  if (a.y == b.y && a.h == b.h) {
    if (int64_t(box.w) <= int64_t(a.w) + b.w) return *out1 = box, 1;
    put(a), put(b);
  } else if (a.x == b.x && a.w == b.w) {
    if (int64_t(box.h) <= int64_t(a.h) + b.h) return *out1 = box, 1;
    put(a), put(b);
  } else {
    const bool overlap = a.x < right(b) && b.x < right(a) && a.y < bottom(b) && b.y < bottom(a);
    if (!overlap) return 0;
    auto contains = [](const QeRect& r, const QeRect& s) {
      return r.x <= s.x && r.y <= s.y && right(r) >= right(s) && bottom(r) >= bottom(s);
    };
    if (contains(a, b)) return *out1 = a, 1;
    if (contains(b, a)) return *out1 = b, 1;
    bool a_keeps;
    if (spans_vertically(a, b)) a_keeps = true;
    else if (spans_vertically(b, a)) a_keeps = false;
    else a_keeps = a.x < b.x || (a.x == b.x && right(a) > right(b));
    const QeRect& K = a_keeps ? a : b;
    const QeRect& O = a_keeps ? b : a;
    if (spans_vertically(K, O)) {
      const QeRect left = rect(O.x, O.y, int64_t(K.x) - O.x, O.h), rest = rect(right(K), O.y, right(O) - right(K), O.h);
      if (O.x > K.x) put(K), put(rest);
      else if (right(O) < right(K)) put(K), put(left);
      else put(left), put(K), put(rest);
    } else {
      put(K);
      if (O.y < K.y) put(rect(O.x, O.y, O.w, int64_t(K.y) - O.y));
      else put(rect(O.x, bottom(K), O.w, bottom(O) - bottom(K)));
      if (right(O) > right(K)) {
        const int64_t top = std::max(O.y, K.y), end = std::min(bottom(O), bottom(K));
        put(rect(right(K), top, right(O) - right(K), end - top));
      }
    }
  }
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) sum += area(pieces[i]);
  if (area(box) - sum < 1000) return *out1 = box, 1;
  QeRect* outs[3] = {out1, out2, out3};
  for (int i = 0; i < n; ++i)
    if (outs[i]) *outs[i] = pieces[i];
  return n;
}

}  // namespace qe
