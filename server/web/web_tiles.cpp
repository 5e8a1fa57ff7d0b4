// Guillotine packing of a graphic box's scattered parts into one picture.
#include <vector>

#include "library/files/dirs.h"
#include "web_pictures.h"

namespace qe {
namespace {

struct Waiting {
  int32_t w, h;
  size_t index;
};

struct Free {
  int32_t x, y, w, h;
};

void pack_tiles_into(std::vector<Waiting>& left, std::vector<picture_tile>& tiles, Free f) {
  for (size_t i = 0; i < left.size(); ++i) {
    const Waiting r = left[i];
    if (r.w > f.w || r.h > f.h) continue;
    tiles[r.index].px = f.x;
    tiles[r.index].py = f.y;
    left.erase(left.begin() + long(i));
    const Free right{f.x + r.w, f.y, f.w - r.w, r.h};
    const Free below{f.x, f.y + r.h, f.w, f.h - r.h};
    if (right.w > 0 && right.h > 0) pack_tiles_into(left, tiles, right);
    if (below.w > 0 && below.h > 0) pack_tiles_into(left, tiles, below);
    return;
  }
}

}  // namespace

int compare_tile_height(const void* a, const void* b) {
  const auto* p = static_cast<const Waiting*>(a);
  const auto* q = static_cast<const Waiting*>(b);
  if (p->h != q->h) return p->h > q->h ? -1 : 1;
  if (p->w != q->w) return p->w > q->w ? -1 : 1;
  return 0;
}

int compare_tile_width(const void* a, const void* b) {
  const auto* p = static_cast<const Waiting*>(a);
  const auto* q = static_cast<const Waiting*>(b);
  if (p->w != q->w) return p->w > q->w ? -1 : 1;
  if (p->h != q->h) return p->h > q->h ? -1 : 1;
  return 0;
}

void pack_tiles(std::vector<picture_tile>& tiles, int32_t* out_w, int32_t* out_h) {
  *out_w = *out_h = 0;
  if (tiles.empty()) return;
  std::vector<Waiting> left;
  for (size_t i = 0; i < tiles.size(); ++i) left.push_back({tiles[i].w, tiles[i].h, i});
  qe_sort(left.data(), int(left.size()), int(sizeof(Waiting)), compare_tile_height);
  if (left.size() > 2)
    qe_sort(left.data() + 1, int(left.size() - 1), int(sizeof(Waiting)), compare_tile_width);
  const Waiting first = left.front();
  left.erase(left.begin());
  tiles[first.index].px = tiles[first.index].py = 0;
  const int32_t height = first.h;
  int32_t x = first.w;
  while (!left.empty()) {
    const int32_t column = left.front().w;
    pack_tiles_into(left, tiles, {x, 0, column, height});
    x += column;
  }
  *out_w = x;
  *out_h = height;
}

}  // namespace qe
