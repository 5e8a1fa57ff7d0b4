// The walk over a graphic box's elements within one drawing pass: attributes
// become the figure style, figures become point lists for the figure renderer.
#pragma once
#include <cstdint>

#include "library/vectors/vector.h"
#include "server/objects/object.h"
#include "server/render/display_rec.h"
#include "server/vector/standin_raster.h"

namespace qe {

// Figure types handed to the renderer.
inline constexpr int32_t kFigurePoints = 512, kFigureEllipse = 14;
// Style flags the walk sets.
inline constexpr uint32_t kStyleFillGradient = 0x20, kStyleFillTransparent = 0x40, kStyleLineStyle = 0x8,
                          kStyleWideLine = 0x4, kStyleLineGradient = 0x200, kStyleLineTransparent = 0x400,
                          kStyleMarked = 0x10000, kStyleSmooth = 0x100000, kStyleOnePixel = 0x1000000,
                          kStyleLineEnds = 0x10000000, kStyleFigureMarked = 0x20000000, kStyleText = 0x200000,
                          kStyleMarkedText = 0x30000, kStyleRotated = 0x2, kStyleCentreGiven = 0x800000;
// The line style word of the style.
inline constexpr int32_t kLineStyleDefault = 0x300, kLineJoinDefault = 0x300, kLastEndDefault = 0x2000,
                         kFirstEndDefault = 0x200000, kArrowEnd = 0x7000, kArrowBothEnds = 0x707000;
// Mode flag of the state: line widths follow the y zoom pair.
inline constexpr uint32_t kModeWidthsByY = 0x40;
inline constexpr int32_t kGboxMarkedElements = 0x800000;
// Style flag of an image figure (the picture in the style's image field).
inline constexpr uint32_t kStyleImage = 0x400000;

// The points of a marked animation path, kept from the vectors pass for the
// marked pass to outline (a mem_alloc block).
struct marked_path {
  path_point* points = nullptr;
  int32_t count = 0;
  int32_t marker_width = 0;
};
inline constexpr int32_t kDefaultMarkerWidth = 16;

struct walk_pass {
  int32_t start = 0, end = 0;  // elements [start, end)
  int32_t first_drawn = 0;     // figures before it are walked, not drawn
  int32_t pass = 1;            // 0 animation, 1 vectors, 2 marked vectors
  bool foreign = false;        // attributes apply to one figure only
  bool pure_data = false;      // another process's array: its payload words mean nothing here
  const uint8_t* selection = nullptr;  // one bit per element: only figures starting there are drawn
  display_rec* surface = nullptr;
  marked_path* outline = nullptr;  // filled outside the marked pass
  // The picture drawn so far becomes the box's snapshot on reaching element
  // `snapshot_at` (-1 never), or, with `snapshot_on_animated`, an animated
  // figure that no NAME or ANIMATE_MODE introduces.
  obj_rec* object = nullptr;
  int32_t snapshot_at = -1;
  bool snapshot_on_animated = false;
};
// Flags word: the snapshot was taken inside a group, so passes start at 0.
inline constexpr int32_t kGboxSnapshotInGroup = 0x4000000;

// Walks the elements, handing each drawn figure to draw_vector_object; the
// number of figures drawn.
int32_t gbox_walk_elements(gbox_rec* box, const vector_element* elements, int32_t count, figure_style* vs,
                           const walk_pass& pass);

// The line style word of a LINEATTR value: small styles kept, missing joins and ends filled in.
int32_t line_style_word(int32_t v1);
// The pen width of a LINEATTR second value in 1/256 pixel; adds its flags to `flags`.
int32_t line_width_of(int32_t v2, int32_t num, int32_t den, uint32_t* flags);

}  // namespace qe
