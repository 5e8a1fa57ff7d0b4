#include "server/render/piece_walk.h"

#include <algorithm>

#include "server/core/memory.h"

#include "server/render/draw2d.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"
#include "server/win32/display_open.h"

namespace qe {

std::vector<QeRect> pieces_of(const QeRect& r) {
  std::vector<QeRect> out;
  if (r.w <= 0 || r.h <= 0) return out;
  if (pieces_preset) {
    for (int32_t i = 0; i < visible_count && visible_pieces; ++i) {
      QeRect cut;
      if (intersect_rects(visible_pieces[i], r, &cut) && cut.w > 0 && cut.h > 0) out.push_back(cut);
    }
    return out;
  }
  const int32_t n = visible_rects(r.x, r.y, r.w, r.h, current_window());
  for (int32_t i = 0; i < n && visible_pieces; ++i) out.push_back(visible_pieces[i]);
  return out;
}

bool cut_to_screen(QeRect* r) {
  // Nothing is drawn beyond the screen or the current display.
  const DisplaySize screen = display_size();
  int64_t limit_x = int64_t(screen.max_x) + 1, limit_y = int64_t(screen.max_y) + 1;
  if (const display_rec* d = vector_target ? vector_target : cur_shadow_display)
    limit_x = std::max<int64_t>(limit_x, d->width), limit_y = std::max<int64_t>(limit_y, d->height);
  const int64_t x0 = std::max<int64_t>(r->x, 0), y0 = std::max<int64_t>(r->y, 0);
  const int64_t x1 = std::min(int64_t(r->x) + r->w, limit_x), y1 = std::min(int64_t(r->y) + r->h, limit_y);
  if (x1 <= x0 || y1 <= y0) return false;
  *r = {int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
  return true;
}

bool pieces_bounds(const std::vector<QeRect>& pieces, QeRect* out) {
  if (pieces.empty()) return false;
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (const QeRect& p : pieces) {
    x0 = std::min<int64_t>(x0, p.x), y0 = std::min<int64_t>(y0, p.y);
    x1 = std::max<int64_t>(x1, int64_t(p.x) + p.w), y1 = std::max<int64_t>(y1, int64_t(p.y) + p.h);
  }
  QeRect box{int32_t(x0), int32_t(y0), int32_t(std::min<int64_t>(x1 - x0, INT32_MAX)),
             int32_t(std::min<int64_t>(y1 - y0, INT32_MAX))};
  if (!cut_to_screen(&box)) return false;
  *out = box;
  return true;
}

ClipGuard::ClipGuard()
    : clip_(clip_rect()), on_(clip_on()), area_on_(object_area_on()) {}

ClipGuard::~ClipGuard() {
  clip_rect() = clip_, clip_on() = on_, object_area_on() = area_on_;
  reselect_clip();
}

void ClipGuard::to_piece(const QeRect& piece) {
  clip_on() = 1;
  object_area_on() = 0;
  set_clip(&piece);
}

PresetPieces::PresetPieces(const std::vector<QeRect>& pieces)
    : saved_(save_visible_rects(&saved_count_)), saved_preset_(pieces_preset) {
  restore_visible_rects(pieces.data(), int32_t(pieces.size()));
  pieces_preset = 1;
}

PresetPieces::~PresetPieces() {
  restore_visible_rects(saved_, saved_ ? saved_count_ : 0);
  mem_free(saved_);
  pieces_preset = saved_preset_;
}

ScratchEntries::ScratchEntries() : saved_{server_palette().entries[0], server_palette().entries[1]} {}

void ScratchEntries::write_back() {
  for (int i = 0; i < 2; ++i) {
    auto& e = server_palette().entries[size_t(i)];
    if (e == saved_[size_t(i)]) continue;
    const auto& s = saved_[size_t(i)];
    set_color_nr(i, s[2], s[1], s[0]);
    e = s;  // the alpha byte too
  }
}

QeRect absolute_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
  int64_t ax = int64_t(x) + draw_origin_x(), ay = int64_t(y) + draw_origin_y();
  int64_t aw = w, ah = h;
  if (aw < 0) ax += aw + 1, aw = -aw;
  if (ah < 0) ay += ah + 1, ah = -ah;
  auto clamp32 = [](int64_t v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
  return {clamp32(ax), clamp32(ay), clamp32(aw), clamp32(ah)};
}

void row_span(int32_t from, int32_t to, int32_t y, int32_t colour) {
  if (to > from) fill_area(from, y, to - from, 1, colour);
}

void column_span(int32_t x, int32_t from, int32_t to, int32_t colour) {
  if (to > from) fill_area(x, from, 1, to - from, colour);
}

bool in_pieces(const std::vector<QeRect>& pieces, int32_t x, int32_t y) {
  for (const QeRect& p : pieces)
    if (x >= p.x && y >= p.y && int64_t(x) < int64_t(p.x) + p.w && int64_t(y) < int64_t(p.y) + p.h) return true;
  return false;
}

std::array<int32_t, 3> colour_components(int32_t colour) {
  if (is_palette_index(colour)) {
    const auto& e = server_palette().entries[size_t(colour)];
    return {e[2], e[1], e[0]};
  }
  return {packed_red(colour), packed_green(colour), packed_blue(colour)};
}

}  // namespace qe
