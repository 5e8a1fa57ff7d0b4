#include "server/render/standin_palette.h"

#include <cstdlib>

#include "server/core/palette.h"

namespace qe {
namespace {

uint8_t g_blend[256][256];

// The memory palette's colours, in place before anything draws.
struct PaletteFill {
  PaletteFill() {
    MemoryPalette memory;
    for (int i = 0; i < 256; ++i) {
      Rgb c = memory.entry(i);
      server_palette[i][0] = c.blue;
      server_palette[i][1] = c.green;
      server_palette[i][2] = c.red;
      server_palette[i][3] = 0;
    }
  }
};

}  // namespace

uint8_t server_palette[256][4];
uint8_t (*blend_table)[256] = nullptr;
static PaletteFill g_fill;

void make_blend_table() {
  if (blend_table) return;
  for (int a = 0; a < 256; ++a)
    for (int v = 0; v < 256; ++v) g_blend[a][v] = uint8_t(a * v / 256);
  blend_table = g_blend;
}

void set_color_nr(int n, int red, int green, int blue) {
  if (n < 0 || n > 255) return;
  server_palette[n][0] = uint8_t(blue);
  server_palette[n][1] = uint8_t(green);
  server_palette[n][2] = uint8_t(red);
}

int rgb_to_index(int red, int green, int blue) {
  int best = 0;
  long best_d = -1;
  for (int i = 0; i < 256; ++i) {
    long dr = red - server_palette[i][2], dg = green - server_palette[i][1], db = blue - server_palette[i][0];
    long d = dr * dr + dg * dg + db * db;
    if (best_d < 0 || d < best_d) best = i, best_d = d;
  }
  return best;
}

const uint8_t* palette_entry(uint32_t colour) {
  if (colour < 256) return server_palette[colour];
  return server_palette[rgb_to_index(int(colour >> 24), int(colour >> 16 & 255), int(colour >> 8 & 255))];
}

}  // namespace qe
