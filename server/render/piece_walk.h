// What compound drawing (box fills, frames, arrows) shares: the visible pieces of
// its whole area taken once, the clip put back afterwards, and palette entries 0
// and 1, which shaded lines borrow, written back.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "server/forms/draw_env.h"
#include "server/objects/lookup.h"

namespace qe {

// The visible pieces of the absolute rectangle r: the preset list cut to r while
// pieces are preset, else the pieces computed for the current window.
std::vector<QeRect> pieces_of(const QeRect& r);

// Cuts the absolute rectangle to the screen (or the current display where that is
// larger); false when nothing is left.
bool cut_to_screen(QeRect* r);
// The box around the pieces (absolute) cut to the screen or the current display;
// false when nothing of them is left.
bool pieces_bounds(const std::vector<QeRect>& pieces, QeRect* out);

// Keeps the clip and puts it back when it goes; meanwhile to_piece() makes a piece
// (which lies inside the clip and object area already) the clip.
class ClipGuard {
 public:
  ClipGuard();
  ~ClipGuard();
  ClipGuard(const ClipGuard&) = delete;
  ClipGuard& operator=(const ClipGuard&) = delete;
  void to_piece(const QeRect& piece);

 private:
  QeRect clip_;
  int32_t on_, area_on_;
};

// Presets the given pieces for the primitives called meanwhile and puts the
// previous list and preset flag back when it goes.
class PresetPieces {
 public:
  explicit PresetPieces(const std::vector<QeRect>& pieces);
  ~PresetPieces();
  PresetPieces(const PresetPieces&) = delete;
  PresetPieces& operator=(const PresetPieces&) = delete;

 private:
  QeRect* saved_;
  int32_t saved_count_;
  int32_t saved_preset_;
};

// Saves palette entries 0 and 1; write_back() (and the end of its life) sets any
// that changed back through set_color_nr.
class ScratchEntries {
 public:
  ScratchEntries();
  ~ScratchEntries() { write_back(); }
  ScratchEntries(const ScratchEntries&) = delete;
  ScratchEntries& operator=(const ScratchEntries&) = delete;
  void write_back();

 private:
  std::array<std::array<uint8_t, 4>, 2> saved_;
};

// The absolute rectangle of {x, y, w, h} given relative to the drawing origin, a
// negative width or height reaching left of or below x, y.
QeRect absolute_rect(int32_t x, int32_t y, int32_t w, int32_t h);

// Red, green and blue of a colour value (palette index or packed).
std::array<int32_t, 3> colour_components(int32_t colour);
// Pixels [from, to) of row y and of column x, relative to the origin, as a pen
// leaves out a line's far end.
void row_span(int32_t from, int32_t to, int32_t y, int32_t colour);
void column_span(int32_t x, int32_t from, int32_t to, int32_t colour);

// 1 when the absolute point lies in one of the pieces.
bool in_pieces(const std::vector<QeRect>& pieces, int32_t x, int32_t y);

// Keeps the fill colours the primitives change.
struct FillColours {
  int32_t first = drawing_state().fill_color, second = drawing_state().second_fill_color;
  ~FillColours() { drawing_state().fill_color = first, drawing_state().second_fill_color = second; }
};

inline int32_t pack_colour(int32_t r, int32_t g, int32_t b) {
  return int32_t(uint32_t(r) << 24 | uint32_t(g) << 16 | uint32_t(b) << 8);
}

}  // namespace qe
