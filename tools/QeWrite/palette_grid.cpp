#include "tools/QeWrite/palette_grid.h"

#include <algorithm>
#include <cstring>

namespace qe::write {
namespace {

constexpr int kPaletteColours[kPaletteRows][kPaletteColumns] = {
    {88, 76, 75, 74, 73, 72, 71, 70, 69, 0},          {39, 46, 25, 52, 84, 12, 4, 58, 19, 61},
    {124, 123, 122, 121, 120, 119, 118, 117, 116, 33}, {40, 47, 26, 53, 13, 85, 5, 59, 20, 62},
    {115, 114, 113, 112, 111, 110, 109, 108, 107, 7},  {36, 43, 22, 49, 9, 81, 1, 55, 16, 63},
    {42, 68, 29, 67, 87, 28, 30, 66, 31, 64},          {38, 45, 24, 11, 83, 51, 3, 57, 18, 8},
    {106, 105, 104, 103, 102, 101, 100, 99, 98, 65},   {37, 44, 23, 50, 10, 82, 2, 56, 17, 32},
    {97, 96, 95, 94, 93, 92, 91, 90, 89, 34},          {41, 48, 27, 54, 14, 86, 6, 60, 21, 15}};

constexpr int kBlack = 0, kWhite = 15;
constexpr uint32_t kTableEntries = 256;
constexpr uint32_t kHeader = 54 + 4 * kTableEntries;
// BMP rows are padded to 4 bytes.
constexpr uint32_t kStride = (kPaletteColumns + 3) / 4 * 4;

void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

}  // namespace

int palette_colour(int row, int column) {
  if (row < 0 || row >= kPaletteRows || column < 0 || column >= kPaletteColumns) return -1;
  return kPaletteColours[row][column];
}

int palette_cell(int colour) {
  const int* first = &kPaletteColours[0][0];
  const int* last = first + kPaletteRows * kPaletteColumns;
  const int* at = colour < 0 ? last : std::find(first, last, colour);
  return at == last ? -1 : int(at - first);
}

std::vector<uint8_t> palette_picture(const std::function<uint32_t(int)>& rgb) {
  const uint32_t pixels = kStride * kPaletteRows;
  std::vector<uint8_t> bmp(kHeader + pixels, 0);
  put16(bmp, 0, 0x4d42);
  put32(bmp, 2, kHeader + pixels);
  put32(bmp, 10, kHeader);
  put32(bmp, 14, 40);
  put32(bmp, 18, kPaletteColumns);
  put32(bmp, 22, kPaletteRows);
  put16(bmp, 26, 1);
  put16(bmp, 28, 8);
  put32(bmp, 34, pixels);
  put32(bmp, 46, kTableEntries);
  for (uint32_t n = 0; n < kTableEntries; ++n) {
    const uint32_t c = rgb(int(n));
    uint8_t* e = &bmp[54 + 4 * n];
    e[0] = uint8_t(c), e[1] = uint8_t(c >> 8), e[2] = uint8_t(c >> 16);
  }
  for (int row = 0; row < kPaletteRows; ++row)
    for (int column = 0; column < kPaletteColumns; ++column)
      bmp[kHeader + size_t(row) * kStride + size_t(column)] = uint8_t(kPaletteColours[row][column]);
  return bmp;
}

int mark_colour(uint32_t rgb) {
  const uint32_t r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
  // Perceived brightness, weighted as the eye sees the three.
  return r * 299 + g * 587 + b * 114 >= 128 * 1000 ? kBlack : kWhite;
}

}  // namespace qe::write
