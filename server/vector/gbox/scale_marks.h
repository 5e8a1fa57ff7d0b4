// The records of a scale definition as draw_scale reads them: up to three
// mark styles (major, medium, minor) and the value range of its TEXTW.
#pragma once
#include <cstdint>

#include "library/vectors/vector.h"
#include "server/vector/standin_raster.h"

namespace qe {

struct scale_mark {
  uint8_t flags, kind;
  int32_t width, width2, length;  // 1/256 pixel
  int32_t colour, offset, label_offset;
  int32_t label_colour, label_tr, label_align, font_size, font;
  int32_t outline_width, mark_limit, label_limit, outline_colour, mark_tr, outline_tr;
  bool rotation_mode;
  int32_t rotation_angle;
  effect_slot mark_shadow, label_shadow, mark_face, label_face;
};
inline constexpr uint8_t kMarkLabels = 0x2, kMarkLabelShadow = 0x4, kMarkLabelFace = 0x8, kMarkNoFirstLabel = 0x10,
                         kMarkNoLastLabel = 0x20, kMarkShadow = 0x40, kMarkFace = 0x80;

struct scale_definition {
  scale_mark marks[3];
  int32_t mark_count;
  int32_t medium, minor, options, total;
  bool step_mode;
  // The value range; both ends parsed or neither.
  bool has_values;
  double first, last, increment;
  int32_t decimals, first_decimals, last_decimals;
  qe_wchar unit[100], raw_first[100], raw_last[100];
};
inline constexpr int32_t kScaleThinOut = 0x2, kScaleReversed = 0x4;

// Reads the definition from `scale` up to its figure; `points` is the list's count.
void read_scale_definition(const vector_element* scale, int32_t points, const figure_style* vs,
                           scale_definition* out);

struct scale_point;
// Draws one mark of style `m` at `p` under `base` (a fresh copy of the figure's state).
void draw_scale_mark(display_rec* d, const figure_style& base, const scale_mark& m, const scale_point& p,
                     bool ellipse_figure, bool line_figure);

}  // namespace qe
