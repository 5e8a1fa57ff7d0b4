// Region over the engine's region32. Rectangles are normalised before they
// reach the engine: an empty one is left out, so huge or inverted input never
// turns into a wrapped width.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/gfx/internal.h"

namespace qe::platform {
namespace {

static_assert(sizeof(pixman_region32_t) <= 24, "Region storage too small");
static_assert(alignof(pixman_region32_t) <= 8, "Region storage misaligned");
static_assert(sizeof(pixman_box32_t) == sizeof(Rect));

inline pixman_region32_t* R(Region& r) { return RegionAccess::get(r); }
inline const pixman_region32_t* R(const Region& r) { return RegionAccess::get(r); }

inline Rect to_rect(const pixman_box32_t& b) { return {b.x1, b.y1, b.x2, b.y2}; }

// Widths handed to the engine must not overflow its int32 x2 = x + width.
void init_rect(pixman_region32_t* reg, const Rect& r) {
  if (r.empty()) {
    pixman_region32_init(reg);
    return;
  }
  pixman_box32_t box{r.left, r.top, r.right, r.bottom};
  pixman_region32_init_with_extents(reg, &box);
}


}  // namespace

Region::Region() { pixman_region32_init(R(*this)); }
Region::Region(const Rect& r) { init_rect(R(*this), r); }
Region::Region(const Region& o) {
  pixman_region32_init(R(*this));
  check(pixman_region32_copy(R(*this), R(o)));
  failed_ = failed_ || o.failed_;
}
Region::Region(Region&& o) noexcept : failed_(o.failed_) {
  std::memcpy(storage_, o.storage_, sizeof storage_);
  pixman_region32_init(R(o));
  o.failed_ = false;
}
Region& Region::operator=(const Region& o) {
  if (this != &o) {
    failed_ = o.failed_;
    check(pixman_region32_copy(R(*this), R(o)));
  }
  return *this;
}
Region& Region::operator=(Region&& o) noexcept {
  if (this != &o) {
    pixman_region32_fini(R(*this));
    std::memcpy(storage_, o.storage_, sizeof storage_);
    failed_ = o.failed_;
    pixman_region32_init(R(o));
    o.failed_ = false;
  }
  return *this;
}

// An operation that ran out of memory leaves the region empty, never half done.
void Region::check(int ok) {
  if (ok) return;
  pixman_region32_fini(R(*this));
  pixman_region32_init(R(*this));
  failed_ = true;
}
Region::~Region() { pixman_region32_fini(R(*this)); }

void Region::clear() {
  pixman_region32_clear(R(*this));
  failed_ = false;
}

void Region::set(const Rect& r) {
  pixman_region32_fini(R(*this));
  init_rect(R(*this), r);
  failed_ = false;
}

void Region::set(std::span<const Rect> rects) {
  clear();
  for (const Rect& r : rects) unite(r);
}

void Region::unite(const Rect& r) {
  if (r.empty()) return;
  Region other(r);
  check(pixman_region32_union(R(*this), R(*this), R(other)));
}
void Region::unite(const Region& o) {
  check(pixman_region32_union(R(*this), R(*this), R(o)));
}

void Region::intersect(const Rect& r) {
  Region other(r);
  check(pixman_region32_intersect(R(*this), R(*this), R(other)));
}
void Region::intersect(const Region& o) {
  check(pixman_region32_intersect(R(*this), R(*this), R(o)));
}

void Region::subtract(const Rect& r) {
  if (r.empty()) return;
  Region other(r);
  check(pixman_region32_subtract(R(*this), R(*this), R(other)));
}
void Region::subtract(const Region& o) {
  check(pixman_region32_subtract(R(*this), R(*this), R(o)));
}

void Region::translate(int32_t dx, int32_t dy) {
  if (empty()) return;
  // Cut what would leave the int32 range rather than let coordinates wrap.
  auto lo = [](int32_t d) { return int32_t(std::max<int64_t>(INT32_MIN, int64_t{INT32_MIN} - d)); };
  auto hi = [](int32_t d) { return int32_t(std::min<int64_t>(INT32_MAX, int64_t{INT32_MAX} - d)); };
  const Rect keep{lo(dx), lo(dy), hi(dx), hi(dy)};
  const Rect b = bounds();
  if (b.intersected(keep) != b) intersect(keep);
  pixman_region32_translate(R(*this), dx, dy);
}

bool Region::empty() const { return !pixman_region32_not_empty(R(*this)); }

Rect Region::bounds() const {
  if (empty()) return {};
  return to_rect(*pixman_region32_extents(R(*this)));
}

size_t Region::rect_count() const {
  return static_cast<size_t>(pixman_region32_n_rects(R(*this)));
}

Rect Region::rect(size_t i) const {
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(R(*this), &n);
  return i < static_cast<size_t>(n) ? to_rect(boxes[i]) : Rect{};
}

std::vector<Rect> Region::rects() const {
  int n = 0;
  const pixman_box32_t* boxes = pixman_region32_rectangles(R(*this), &n);
  std::vector<Rect> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back(to_rect(boxes[i]));
  return out;
}

bool Region::contains(Point p) const {
  return pixman_region32_contains_point(R(*this), p.x, p.y, nullptr);
}

bool Region::contains(const Rect& r) const {
  if (r.empty()) return true;
  pixman_box32_t box{r.left, r.top, r.right, r.bottom};
  return pixman_region32_contains_rectangle(R(*this), &box) == PIXMAN_REGION_IN;
}

bool Region::intersects(const Rect& r) const {
  if (r.empty()) return false;
  pixman_box32_t box{r.left, r.top, r.right, r.bottom};
  return pixman_region32_contains_rectangle(R(*this), &box) != PIXMAN_REGION_OUT;
}

bool Region::failed() const { return failed_; }

bool operator==(const Region& a, const Region& b) {
  return pixman_region32_equal(RegionAccess::get(a), RegionAccess::get(b));
}

}  // namespace qe::platform
