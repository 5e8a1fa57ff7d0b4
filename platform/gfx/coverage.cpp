// Coverage masks: the pixels one drawing call covers, as merged row spans.
#include <algorithm>

#include "platform/gfx/raster.h"

namespace qe::platform::gfx {

void Coverage::add(int64_t y, int64_t x0, int64_t x1) {
  if (y < bounds_.top || y >= bounds_.bottom) return;
  x0 = std::max<int64_t>(x0, bounds_.left);
  x1 = std::min<int64_t>(x1, bounds_.right);
  if (x1 <= x0) return;
  // Runs along a row arrive one after the other: extend the last span.
  if (!spans_.empty()) {
    Span& last = spans_.back();
    if (last.y == y && x0 <= last.x1 && x1 >= last.x0) {
      last.x0 = std::min(last.x0, int32_t(x0));
      last.x1 = std::max(last.x1, int32_t(x1));
      return;
    }
  }
  spans_.push_back({int32_t(y), int32_t(x0), int32_t(x1)});
}

void Coverage::normalize() {
  auto before = [](const Span& a, const Span& b) { return a.y != b.y ? a.y < b.y : a.x0 < b.x0; };
  if (!std::is_sorted(spans_.begin(), spans_.end(), before)) {
    // Lines running upwards arrive in reverse order; a reversal is cheaper than a sort.
    std::reverse(spans_.begin(), spans_.end());
    if (!std::is_sorted(spans_.begin(), spans_.end(), before))
      std::sort(spans_.begin(), spans_.end(), before);
  }
  size_t out = 0;
  for (size_t i = 0; i < spans_.size(); ++i) {
    if (out > 0 && spans_[out - 1].y == spans_[i].y && spans_[i].x0 <= spans_[out - 1].x1) {
      spans_[out - 1].x1 = std::max(spans_[out - 1].x1, spans_[i].x1);
    } else {
      spans_[out++] = spans_[i];
    }
  }
  spans_.resize(out);
}

void Coverage::subtract(const Coverage& o) {
  std::vector<Span> result;
  result.reserve(spans_.size());
  size_t j = 0;
  const auto& b = o.spans_;
  for (Span s : spans_) {
    while (j < b.size() && (b[j].y < s.y || (b[j].y == s.y && b[j].x1 <= s.x0))) ++j;
    int32_t x = s.x0;
    for (size_t k = j; k < b.size() && b[k].y == s.y && b[k].x0 < s.x1; ++k) {
      if (b[k].x0 > x) result.push_back({s.y, x, b[k].x0});
      x = std::max(x, b[k].x1);
    }
    if (x < s.x1) result.push_back({s.y, x, s.x1});
  }
  spans_ = std::move(result);
}

void Coverage::unite(const Coverage& o) {
  spans_.insert(spans_.end(), o.spans_.begin(), o.spans_.end());
  normalize();
}

Rect Coverage::extent() const {
  if (spans_.empty()) return {};
  Rect r{INT32_MAX, spans_.front().y, INT32_MIN, spans_.back().y + 1};
  for (const Span& s : spans_) {
    r.left = std::min(r.left, s.x0);
    r.right = std::max(r.right, s.x1);
  }
  return r;
}

}  // namespace qe::platform::gfx
