#include "server/vector/gbox/marked_outline.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "server/core/memory.h"
#include "server/vector/gbox/element_walk.h"

namespace qe {
namespace {

inline constexpr uint32_t kHaloFlags = 0x504, kThinLine = 0x1000000;
inline constexpr int32_t kHaloTransparency = 200, kHaloStyle = 0x101100, kHaloColour = 70;
inline constexpr int32_t kLineWidth = 3 * 256, kLineTransparency = 64, kLineStyle = 0x6000, kLineColour = 1;

void draw_copy(display_rec* surface, const path_point* points, int32_t count, figure_style* style) {
  // The renderer may move the points it is given.
  std::vector<path_point> copy(points, points + count);
  draw_vector_object(surface, copy.data(), count, kFigurePoints, style);
}

}  // namespace

void draw_marked_outline(display_rec* surface, path_point* points, int32_t count, int32_t marker_width,
                         const figure_style* vs) {
  if (points && count > 0 && vs) {
    figure_style s = *vs;
    s.flags &= ~(kStyleAccelerated | kStyleFill | kStyleFillTransparent);
    s.flags |= kHaloFlags;
    s.fill.spare0 = s.fill.spare1 = s.pen.spare0 = s.pen.spare1 = 0;
    s.text = colour_block{};
    std::fill(std::begin(s.text_tr), std::end(s.text_tr), 0);
    s.pen_width = int32_t(std::clamp<int64_t>(int64_t(marker_width) * 2 * 256, 256, INT32_MAX));
    s.pen_tr[0] = kHaloTransparency;
    s.line_style = kHaloStyle, s.pen.index = kHaloColour;
    draw_copy(surface, points, count, &s);
    s.flags |= kThinLine;
    s.pen_width = kLineWidth;
    s.pen_tr[0] = kLineTransparency;
    s.line_style = kLineStyle, s.pen.index = kLineColour;
    draw_copy(surface, points, count, &s);
  }
  mem_free(points);
}

}  // namespace qe
