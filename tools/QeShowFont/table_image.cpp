// The character table's picture.
#include "tools/QeShowFont/table_image.h"

#include <algorithm>
#include <cstring>

namespace qe::showfont {
namespace {

void put(std::vector<uint8_t>* b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b->push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t get(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Draws a glyph with its origin at column ox and its baseline at row base
// (rows from the top of the table).
void draw_glyph(EditImage* img, const qef_glyph& g, bool grey, int ox, int base) {
  for (int r = 0; r < g.box.rows; ++r)
    for (int c = 0; c < g.box.width; ++c) {
      const size_t k = static_cast<size_t>(r) * g.box.width + c;
      const uint8_t v = grey ? g.pixels[k] : ((g.pixels[k / 8] >> (k % 8)) & 1) ? 255 : 0;
      if (!v) continue;
      const int x = ox + g.box.x + c;
      const int top_row = base - g.box.y - (g.box.rows - 1) + r;
      const int row = img->height - 1 - top_row;  // the image is stored bottom-up
      if (x < 0 || x >= img->width || row < 0 || row >= img->height) continue;
      img->at(x, row) = grey ? grey_index(v) : kInk;
    }
}

}  // namespace

TableLayout table_layout(const FontTable& font, int rows) {
  TableLayout l;
  l.rows = rows;
  l.cell_width = font.metrics.max_width >= 14 ? font.metrics.max_width + 3 : 17;
  l.cell_height = std::max(font.metrics.cell_height, 1) + 3;
  if (rows == kPickRows) l.cell_width = l.cell_height = kPickCell;
  // Grid lines lie between the cells: none on the outer edges.
  l.width = l.columns * l.cell_width - 1;
  l.height = l.rows * l.cell_height - 1;
  return l;
}

EditImage table_image(const FontTable& font, const TableLayout& l, uint32_t first) {
  EditImage img;
  img.width = l.width;
  img.height = l.height;
  img.pixels.assign(static_cast<size_t>(img.width) * img.height, kBackground);
  for (int i = 1; i < l.columns; ++i)
    for (int y = 0; y < img.height; ++y) img.at(i * l.cell_width - 1, y) = kGridColour;
  for (int i = 1; i < l.rows; ++i)
    for (int x = 0; x < img.width; ++x) img.at(x, img.height - i * l.cell_height) = kGridColour;
  for (int r = 0; r < l.rows; ++r)
    for (int c = 0; c < l.columns; ++c) {
      qef_glyph g;
      if (!font.glyph(first + static_cast<uint32_t>(r * l.columns + c), &g)) continue;
      const int left = c * l.cell_width + (l.cell_width - g.box.advance) / 2 + 1;
      const int grid_below = (r + 1) * l.cell_height - 1;
      const int base = grid_below - 2 - font.metrics.descent;
      draw_glyph(&img, g, font.grey(), left, base);
    }
  return img;
}

long code_at(const TableLayout& l, uint32_t first, int x, int y) {
  if (x < 0 || y < 0 || x >= l.columns * l.cell_width || y >= l.rows * l.cell_height) return -1;
  const long code = static_cast<long>(first) + x / l.cell_width + (y / l.cell_height) * l.columns;
  return code <= 0xFFFF ? code : -1;
}

std::vector<uint8_t> to_bmp(const EditImage& img) {
  const uint32_t stride = (static_cast<uint32_t>(img.width) + 3) & ~3u;
  const uint32_t palette = kPaletteSize * 4;
  const uint32_t offset = 14 + 40 + palette;
  std::vector<uint8_t> b;
  b.reserve(offset + stride * static_cast<uint32_t>(img.height));
  b.push_back('B');
  b.push_back('M');
  put(&b, offset + stride * static_cast<uint32_t>(img.height), 4);
  put(&b, 0, 4);
  put(&b, offset, 4);
  put(&b, 40, 4);
  put(&b, static_cast<uint32_t>(img.width), 4);
  put(&b, static_cast<uint32_t>(img.height), 4);  // bottom-up, as the image
  put(&b, 1, 2);
  put(&b, 8, 2);
  put(&b, 0, 4);
  put(&b, stride * static_cast<uint32_t>(img.height), 4);
  put(&b, 2835, 4);
  put(&b, 2835, 4);
  put(&b, kPaletteSize, 4);
  put(&b, kPaletteSize, 4);
  for (int i = 0; i < kPaletteSize; ++i) put(&b, palette_colour(i), 4);
  for (int r = 0; r < img.height; ++r) {
    b.insert(b.end(), img.pixels.begin() + static_cast<std::ptrdiff_t>(r) * img.width,
             img.pixels.begin() + static_cast<std::ptrdiff_t>(r + 1) * img.width);
    b.insert(b.end(), stride - static_cast<uint32_t>(img.width), 0);
  }
  return b;
}

bool from_bmp(const uint8_t* d, size_t size, EditImage* out) {
  if (size < 54 || d[0] != 'B' || d[1] != 'M') return false;
  const uint32_t offset = get(d + 10, 4);
  const auto width = static_cast<int32_t>(get(d + 18, 4));
  const auto height = static_cast<int32_t>(get(d + 22, 4));
  if (get(d + 28, 2) != 8 || get(d + 30, 4) != 0 || width <= 0 || width > 4096 || height == 0 ||
      height > 4096 || height < -4096)
    return false;
  const int rows = std::abs(height);
  const uint64_t stride = (static_cast<uint64_t>(width) + 3) & ~3ull;
  if (offset > size || stride * static_cast<uint64_t>(rows) > size - offset) return false;
  out->width = width;
  out->height = rows;
  out->pixels.resize(static_cast<size_t>(width) * rows);
  for (int r = 0; r < rows; ++r) {
    const int row = height > 0 ? r : rows - 1 - r;
    std::memcpy(&out->pixels[static_cast<size_t>(row) * width], d + offset + stride * static_cast<uint64_t>(r),
                static_cast<size_t>(width));
  }
  // Indices past the palette are background.
  for (uint8_t& p : out->pixels)
    if (p >= kPaletteSize) p = kBackground;
  return true;
}

}  // namespace qe::showfont
