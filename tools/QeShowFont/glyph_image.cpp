// Glyphs into the edit image and back.
#include "tools/QeShowFont/glyph_image.h"

#include <algorithm>

namespace qe::showfont {

uint32_t palette_colour(int index) {
  if (index <= 0) return 0;
  const uint32_t v = static_cast<uint32_t>(std::min(index, 16) * 16 - 1);
  return v << 16 | v << 8 | v;
}

uint8_t grey_index(uint8_t coverage) { return coverage ? static_cast<uint8_t>(15 - coverage / 16) : kBackground; }

EditImage image_of_glyph(const qef_glyph* g, bool grey, int width, int height, int descent, int dx, int dy) {
  EditImage img;
  img.width = std::max(width, 0);
  img.height = std::max(height, 0);
  img.pixels.assign(static_cast<size_t>(img.width) * img.height, kBackground);
  if (!g) return img;
  const qef_box& b = g->box;
  for (int r = 0; r < b.rows; ++r) {
    // Record rows run from the top of the box down.
    const int row = descent + b.y + (b.rows - 1 - r) + dy;
    for (int c = 0; c < b.width; ++c) {
      const int col = b.x + c + dx;
      if (row < 0 || row >= img.height || col < 0 || col >= img.width) continue;
      const size_t k = static_cast<size_t>(r) * b.width + c;
      if (grey) {
        if (k < g->pixels.size() && g->pixels[k]) img.at(col, row) = grey_index(g->pixels[k]);
      } else if (k / 8 < g->pixels.size() && (g->pixels[k / 8] >> (k % 8) & 1)) {
        img.at(col, row) = kInk;
      }
    }
  }
  return img;
}

namespace {

// The coverage a palette index stands for; 0 is background.
uint8_t coverage_of(uint8_t index, bool grey) {
  if (index == kInk) return 255;
  if (!grey || index >= kBackground) return 0;
  return static_cast<uint8_t>((15 - index) * 16 + 15);
}

}  // namespace

qef_glyph glyph_of_image(const EditImage& img, bool grey, int descent, uint16_t code) {
  qef_glyph g;
  g.code = code;
  g.box.advance = img.width;
  int left = img.width, right = -1, bottom = img.height, top = -1;
  for (int r = 0; r < img.height; ++r)
    for (int c = 0; c < img.width; ++c)
      if (coverage_of(img.at(c, r), grey)) {
        left = std::min(left, c);
        right = std::max(right, c);
        bottom = std::min(bottom, r);
        top = std::max(top, r);
      }
  if (right < 0) return g;  // no ink: width and height 0
  g.box.x = left;
  g.box.y = bottom - descent;
  g.box.width = right - left + 1;
  g.box.rows = top - bottom + 1;
  g.pixels.assign(static_cast<size_t>(qef_pixel_bytes(grey, g.box.width, g.box.rows)), 0);
  for (int r = 0; r < g.box.rows; ++r)
    for (int c = 0; c < g.box.width; ++c) {
      const uint8_t v = coverage_of(img.at(left + c, top - r), grey);
      const size_t k = static_cast<size_t>(r) * g.box.width + c;
      if (grey)
        g.pixels[k] = v;
      else if (v)
        g.pixels[k / 8] |= static_cast<uint8_t>(1u << (k % 8));
    }
  return g;
}

void UndoStack::push(const EditImage& current) {
  undo_.push_back(current);
  if (undo_.size() > kDepth) undo_.pop_front();
  redo_.clear();
}

bool UndoStack::undo(EditImage* current) {
  if (undo_.empty()) return false;
  redo_.push_back(*current);
  *current = std::move(undo_.back());
  undo_.pop_back();
  return true;
}

bool UndoStack::redo(EditImage* current) {
  if (redo_.empty()) return false;
  undo_.push_back(*current);
  *current = std::move(redo_.back());
  redo_.pop_back();
  return true;
}

}  // namespace qe::showfont
