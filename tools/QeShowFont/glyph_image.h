// The glyph editor's image: 8-bit palette indices, bottom row first, with the
// 17-colour palette (0 ink, 1..16 a grey ramp up to white, 16 the background),
// and its undo and redo stacks.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "fontfile/qef_format.h"

namespace qe::showfont {

inline constexpr uint8_t kInk = 0;
inline constexpr uint8_t kBackground = 16;
inline constexpr int kPaletteSize = 17;

struct EditImage {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // width × height, row 0 at the bottom
  uint8_t at(int c, int r) const { return pixels[static_cast<size_t>(r) * width + c]; }
  uint8_t& at(int c, int r) { return pixels[static_cast<size_t>(r) * width + c]; }
  bool operator==(const EditImage&) const = default;
};

// The palette as 0x00RRGGBB: index i > 0 is the grey 16 × i − 1.
uint32_t palette_colour(int index);
// The palette index a grey-level coverage is drawn in (0 for none).
uint8_t grey_index(uint8_t coverage);

// A blank image, its glyph drawn in with the baseline `descent` rows up,
// shifted by dx, dy (pixels falling outside are dropped).
EditImage image_of_glyph(const qef_glyph* g, bool grey, int width, int height, int descent, int dx = 0,
                         int dy = 0);
// The glyph the image holds for `code`: the box of its non-background pixels
// (in a one-bit font only the ink), the advance the image width. Ink in a
// grey-level font is full coverage.
qef_glyph glyph_of_image(const EditImage& image, bool grey, int descent, uint16_t code);

// Undo and redo of the glyph editor: at most 49 images are kept; the oldest goes.
class UndoStack {
 public:
  static constexpr size_t kDepth = 49;
  // Before a change: the current image is kept, redo is emptied.
  void push(const EditImage& current);
  // False when there is nothing to undo / redo; else `current` is replaced.
  bool undo(EditImage* current);
  bool redo(EditImage* current);
  size_t undo_depth() const { return undo_.size(); }
  size_t redo_depth() const { return redo_.size(); }

 private:
  std::deque<EditImage> undo_, redo_;
};

}  // namespace qe::showfont
