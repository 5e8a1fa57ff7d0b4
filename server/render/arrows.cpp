#include "server/render/arrows.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "server/forms/draw_env.h"
#include "server/render/draw2d.h"
#include "server/render/piece_walk.h"
#include "server/render/server_palette.h"
#include "server/render/visible_pieces.h"

namespace qe {

namespace {

int32_t last_light = 15, last_dark = 7;

bool same_rgb(int32_t a, int32_t b) { return colour_components(a) == colour_components(b); }

struct Edges {
  int32_t first, second;
};

Edges edge_colours(int32_t colour, int32_t frame_width, int32_t pressed) {
  Edges e{colour, colour};
  shade_colors(colour, &e.first, &e.second);
  if ((pressed != 0) != (frame_width < 0)) std::swap(e.first, e.second);
  if (same_rgb(colour, e.first)) {
    const auto c = colour_components(colour);
    e.first = e.second = pack_colour(c[0] * 7 / 8, c[1] * 7 / 8, c[2] * 7 / 8);
  } else if (same_rgb(colour, e.second)) {
    e.second = e.first;
  }
  return e;
}

// One line of the arrow across it: [lo, hi] along the line's axis at position `at`.
struct Line {
  bool columns;
  int32_t at;
  void span(int32_t lo, int32_t hi, int32_t colour) const {
    if (hi < lo) return;
    if (columns) column_span(at, lo, hi + 1, colour);
    else row_span(lo, hi + 1, at, colour);
  }
};

}  // namespace

void note_frame_edges(int32_t light, int32_t dark) { last_light = light, last_dark = dark; }

void draw_arrow_symbol(const QeRect& r, int32_t frame_width, int32_t kind, int32_t colour, int32_t pressed,
                       int32_t, int32_t end_flags) {
  const int32_t base_kind = kind & 0xFF;
  if (r.w <= 0 || r.h <= 0 || base_kind < kArrowLeft || base_kind > kArrowDown) return;
  const std::vector<QeRect> pieces = pieces_of(absolute_rect(r.x, r.y, r.w, r.h));
  if (pieces.empty()) return;
  FillColours keep;
  PresetPieces preset(pieces);
  if (colour != -1 && (uint32_t(colour) & 0x80000000u)) {
    fill_area(r.x, r.y, r.w, r.h, drawing_state().background_colour);
    colour = int32_t(uint32_t(colour) & 0x7FFFFFFFu);
  }
  const Edges e = edge_colours(colour, frame_width, pressed);
  const auto fw = int32_t(std::min<int64_t>(std::llabs(int64_t(frame_width)), 1 << 16));
  const bool columns = base_kind == kArrowLeft || base_kind == kArrowRight;
  // Lines run across the arrow's length; `count` of them, each `across` long.
  const int32_t count = columns ? r.w : r.h, across = columns ? r.h : r.w;
  const int32_t first_across = columns ? r.y : r.x;
  const bool half = kind & (kHalfArrowLow | kHalfArrowHigh);
  const bool base_in_edge = (end_flags & kArrowOpenBase) == 0;
  const int32_t base_colour = (base_kind == kArrowRight || base_kind == kArrowDown) ? e.first : e.second;
  // Only the lines that reach a piece are drawn.
  QeRect bounds{};
  if (!pieces_bounds(pieces, &bounds)) return;
  const int64_t seen_lo = columns ? int64_t(bounds.x) - draw_origin_x() : int64_t(bounds.y) - draw_origin_y();
  const int64_t seen_hi = seen_lo + (columns ? bounds.w : bounds.h) - 1;
  const int64_t first_at = columns ? r.x : r.y, last_at = first_at + count - 1;
  const bool from_low = base_kind == kArrowRight || base_kind == kArrowUp;
  const int64_t i_lo = from_low ? seen_lo - first_at : last_at - seen_hi;
  const int64_t i_hi = from_low ? seen_hi - first_at : last_at - seen_lo;
  for (auto i = int32_t(std::max<int64_t>(i_lo, 0)); i < count && i <= i_hi; ++i) {
    const int64_t pull = half ? int64_t(across - 1) * i / count : int64_t(across / 2 + across % 2) * i / count;
    int64_t lo = first_across, hi = int64_t(first_across) + across - 1;
    if (!(kind & kHalfArrowLow)) lo += pull;
    if (!(kind & kHalfArrowHigh)) hi -= pull;
    if (hi < lo) continue;
    // Kinds 7 and 8 start at the low edge, 6 and 9 at the high one.
    const auto at = int32_t(from_low ? first_at + i : last_at - i);
    const Line line{columns, at};
    const auto l = int32_t(std::clamp<int64_t>(lo, INT32_MIN, INT32_MAX));
    const auto h = int32_t(std::clamp<int64_t>(hi, INT32_MIN, INT32_MAX));
    if (i < fw && base_in_edge) {
      line.span(l, h, base_colour);
    } else {
      // Columns: the lower end dark, the upper light; rows: the left end light, the right dark.
      const int32_t low_colour = columns ? e.second : e.first, high_colour = columns ? e.first : e.second;
      const int32_t low_end = int32_t(std::min<int64_t>(hi, int64_t(l) + fw - 1));
      const int32_t high_start = int32_t(std::max<int64_t>(int64_t(low_end) + 1, int64_t(h) - fw + 1));
      if (!(end_flags & kArrowHollow)) line.span(low_end + 1, high_start - 1, colour);
      line.span(l, low_end, low_colour);
      line.span(high_start, h, high_colour);
    }
    if (test_state_flag(kFlagArrowEndPixels)) {
      line.span(l, l, columns ? last_dark : last_light);
      line.span(h, h, columns ? last_light : last_dark);
    }
  }
}

}  // namespace qe
