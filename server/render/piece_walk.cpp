#include "server/render/piece_walk.h"

#include "server/core/memory.h"

#include "server/render/draw2d.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"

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
  const int32_t n = visible_rects(r.x, r.y, r.w, r.h, drawing_state().target_window_index);
  for (int32_t i = 0; i < n && visible_pieces; ++i) out.push_back(visible_pieces[i]);
  return out;
}

ClipGuard::ClipGuard()
    : clip_(drawing_state().clip), on_(drawing_state().clip_on), area_on_(drawing_state().object_area_on) {}

ClipGuard::~ClipGuard() {
  DrawingState& s = drawing_state();
  s.clip = clip_, s.clip_on = on_, s.object_area_on = area_on_;
  reselect_clip();
}

void ClipGuard::to_piece(const QeRect& piece) {
  DrawingState& s = drawing_state();
  s.clip_on = 1;
  s.object_area_on = 0;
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
  const DrawingState& s = drawing_state();
  int64_t ax = int64_t(x) + s.origin_x, ay = int64_t(y) + s.origin_y;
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
