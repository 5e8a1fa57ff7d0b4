#include "server/vector/gbox/edit_handles.h"

#include <algorithm>
#include <unordered_map>

#include "server/render/server_palette.h"
#include "server/vector/gbox/element_lists.h"

namespace qe {
namespace {

constexpr uint8_t kSelected = 0x40;
constexpr int32_t kLightLimit = 128;
constexpr int32_t kWhite = 15, kBlack = 0;

std::unordered_map<const gbox_rec*, std::vector<GboxHandle>>& lists() {
  static std::unordered_map<const gbox_rec*, std::vector<GboxHandle>> m;
  return m;
}

// Negative sizes count from the other edge, as point_in_rect takes them.
bool in_square(int32_t px, int32_t py, int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t x0 = std::min(x, x + w), x1 = std::max(x, x + w), y0 = std::min(y, y + h), y1 = std::max(y, y + h);
  return px >= x0 && px < x1 && py >= y0 && py < y1;
}

int64_t scaled(int64_t v, int32_t num, int32_t den) { return den ? v * num / den : v; }

}  // namespace

std::vector<GboxHandle>& gbox_handles(const gbox_rec* box) { return lists()[box]; }

void gbox_forget_handles(const gbox_rec* box) { lists().erase(box); }

int32_t gbox_handle_at(const gbox_rec* box, int32_t x, int32_t y) {
  auto it = lists().find(box);
  if (it == lists().end()) return -1;
  const int32_t h = std::max(box->stored[kGboxHandleSize] / 2, 1);
  const std::vector<GboxHandle>& list = it->second;
  for (int32_t i = int32_t(list.size()) - 1; i >= 0; --i) {
    const GboxHandle& k = list[size_t(i)];
    if (k.active && in_square(x, y, k.x - h, k.y - h, 2 * h + 1, 2 * h + 1)) return i;
  }
  return -1;
}

void figure_range(const vector_element* e, int32_t n, int32_t i, int32_t* start, int32_t* end) {
  int32_t s = std::clamp(i, 0, std::max(n - 1, 0));
  while (s > 0 && !is_figure_start_kind(kind_of(e[s]))) --s;
  int32_t j = s + 1;
  while (j < n && !(e[j].code & kSelected) && !is_figure_start_kind(kind_of(e[j]))) ++j;
  *start = s, *end = std::min(j, n);
}

vector_element* handle_figure(gbox_rec* box, int32_t* index, int32_t* centre_x, int32_t* centre_y, int32_t* angle,
                              int32_t* angle_element) {
  auto it = lists().find(box);
  auto* e = static_cast<vector_element*>(box->elements);
  const int32_t n = e ? box->element_count : 0;
  if (it == lists().end() || *index < 0 || *index >= int32_t(it->second.size())) return nullptr;
  const std::vector<GboxHandle>& list = it->second;
  const int32_t element = list[size_t(*index)].element;
  if (element < 0 || element >= n) return nullptr;
  int32_t first = *index;
  while (first > 0 && list[size_t(first - 1)].element == element) --first;
  *index -= first;
  int32_t start = 0, end = 0;
  figure_range(e, n, element, &start, &end);
  *centre_x = *centre_y = *angle = 0;
  *angle_element = -1;
  for (int32_t j = start; j < end; ++j) {
    if (kind_of(e[j]) == kVRotatePos) {
      *centre_x = int32_t(scaled(e[j].value1, box->zoom_pairs[0], box->zoom_pairs[1]));
      *centre_y = int32_t(scaled(e[j].value2, box->zoom_pairs[2], box->zoom_pairs[3]));
    } else if (kind_of(e[j]) == kVRotate) {
      *angle = e[j].value1, *angle_element = j;
    }
  }
  return e + start;
}

int32_t new_figure_colour(const obj_rec* object, const gbox_rec* box, int button) {
  const int32_t c = int8_t(box->stored[kGboxFigureColours + std::clamp(button, 0, 2)] & 0xff);
  if (c != -1) return c & 0xff;
  // Black on light boxes, white on dark ones.
  const uint32_t rgb = palette_entry(object->color);
  const bool dark = (rgb & 0xff) <= kLightLimit && (rgb >> 8 & 0xff) <= kLightLimit && (rgb >> 16 & 0xff) <= kLightLimit;
  return dark ? kWhite : kBlack;
}

}  // namespace qe
