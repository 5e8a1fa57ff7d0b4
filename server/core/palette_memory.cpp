// The palette of the display in memory, and the hook through which the display layer
// puts its own palette in place.
#include <cstdlib>

#include "palette.h"

namespace qe {
namespace {

constexpr Rgb kStandard[16] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                               {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                               {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                               {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
constexpr int kWhiteEntry = 255;

DisplayPalette* g_installed = nullptr;

uint8_t light_channel(uint8_t c) { return uint8_t(c + (255 - c) / 2); }

}  // namespace

DisplayPalette& display_palette() {
  static MemoryPalette memory;
  return g_installed ? *g_installed : memory;
}

void install_display_palette(DisplayPalette* palette) { g_installed = palette; }

MemoryPalette::MemoryPalette(int depth, bool fixed) : depth_(depth), fixed_(fixed) {
  for (int i = 0; i < 16; ++i) colours_[i] = kStandard[i];
  // 134 defaults: a 5 x 5 x 5 colour cube and nine greys.
  int i = 16;
  for (int r = 0; r < 5; ++r)
    for (int g = 0; g < 5; ++g)
      for (int b = 0; b < 5; ++b) colours_[i++] = {uint8_t(r * 255 / 4), uint8_t(g * 255 / 4), uint8_t(b * 255 / 4)};
  for (int k = 1; k <= 9; ++k) colours_[i++] = {uint8_t(k * 25), uint8_t(k * 25), uint8_t(k * 25)};
  colours_[kWhiteEntry] = {255, 255, 255};
}

Rgb MemoryPalette::entry(int index) const { return index >= 0 && index < kPaletteSize ? colours_[index] : Rgb{}; }

int MemoryPalette::nearest(Rgb c) const {
  int best = 0;
  long best_d = -1;
  for (int i = 0; i < kPaletteSize; ++i) {
    if (i >= kFirstAllocatedEntry && i != kWhiteEntry && uses_[i] == 0) continue;
    const Rgb& e = colours_[i];
    long d = std::labs(long(e.red) - c.red) + std::labs(long(e.green) - c.green) + std::labs(long(e.blue) - c.blue);
    if (best_d < 0 || d < best_d) best = i, best_d = d;
  }
  return best;
}

int MemoryPalette::alloc_entry(Rgb colour) {
  for (int i = 0; i < kFirstAllocatedEntry; ++i)
    if (colours_[i] == colour) return i;
  for (int i = kFirstAllocatedEntry; i < kWhiteEntry; ++i)
    if (uses_[i] > 0 && colours_[i] == colour) return ++uses_[i], i;
  for (int i = kFirstAllocatedEntry; i < kWhiteEntry; ++i)
    if (uses_[i] == 0) {
      colours_[i] = colour;
      uses_[i] = 1;
      return i;
    }
  return -1;
}

void MemoryPalette::free_entry(int index) {
  if (index >= kFirstAllocatedEntry && index < kPaletteSize && uses_[index] > 0) --uses_[index];
}

void MemoryPalette::set_entry(int index, Rgb colour) {
  if (index >= 0 && index < kPaletteSize) colours_[index] = colour;
}

void MemoryPalette::shade(int index, int* light, int* dark) {
  Rgb c = entry(index);
  if (light) *light = nearest({light_channel(c.red), light_channel(c.green), light_channel(c.blue)});
  if (dark) *dark = nearest({uint8_t(c.red / 2), uint8_t(c.green / 2), uint8_t(c.blue / 2)});
}

void MemoryPalette::create_cursor(int, const uint8_t*, int, int) { ++cursors_created_; }

}  // namespace qe
