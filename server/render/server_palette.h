// The server palette: 256 colours with use counts, the 150 fixed colours, the
// shade tables behind 3-D drawing, and the cached RGB-to-index lookup.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace qe {

// A colour value is a palette index when no bit above the low byte is set;
// otherwise it is packed RGB: red in bits 24..31, green 16..23, blue 8..15
// (the low byte is a marker that lookups ignore).
inline bool is_palette_index(int32_t colour) { return (uint32_t(colour) & 0xffffff00u) == 0; }
inline uint8_t packed_red(int32_t c) { return uint8_t(uint32_t(c) >> 24); }
inline uint8_t packed_green(int32_t c) { return uint8_t(uint32_t(c) >> 16); }
inline uint8_t packed_blue(int32_t c) { return uint8_t(uint32_t(c) >> 8); }

inline constexpr int32_t kFixedColors = 150;

struct ServerPalette {
  std::array<std::array<uint8_t, 4>, 256> entries{};  // blue, green, red, alpha
  std::array<uint8_t, 256> use_counts{};
  std::array<uint8_t, 256> index_map{};
  int32_t depth = 32;  // of the display, bits per pixel
  int32_t palette_size = 256;
  bool allocation_mode = false;
  int32_t default_background = 35;
  int32_t white_index = 15;
  int32_t background_color = 0;
  std::array<uint8_t, 256> shade_light{};
  std::array<uint8_t, 256> shade_dark{};
  std::array<uint8_t, 256> shade_dim{};
  std::vector<uint8_t> rgb_index_cache;  // 64 × 64 × 64 buckets, made on first use
  const uint8_t* exclusion_list = nullptr;
};
ServerPalette& server_palette();

// The fixed colour i (0..149) as red, green, blue.
std::array<uint8_t, 3> fixed_color(int i);

// Resets the palette for a display of `depth` bits: the 16 standard colours,
// then (above 4 bits) the fixed colours 16..149 and the white index.
void reset_server_palette(int depth);
// Entry index takes the colour (in the logical palette of the 8-bit display
// too); entries from 150 on get their three shades.
void set_palette_entry(int32_t index, int r, int g, int b);
// The dark, light and seven-eighths shades of entry index (150 and above).
void update_shades(int32_t index, int r, int g, int b);

int32_t alloc_palette_entry(int r, int g, int b);
int32_t free_palette_entry(int32_t index);
// Flags bit 0: only the fixed entries; bit 1: never 35 or 77..80.
int32_t find_palette_rgb(int r, int g, int b, int flags);
int32_t rgb_to_index(int r, int g, int b);
// The entry (blue | green << 8 | red << 16 | alpha << 24) of a colour value.
uint32_t palette_entry(int32_t colour);
int32_t find_palette_near(int r, int g, int b, int first, int end);
void copy_palette_rgbquad(uint8_t* destination, int count);
int shade_colors(int32_t colour, int32_t* light, int32_t* dark);
int make_shade_colors(int32_t index, uint8_t* row);
int32_t shade_color_of(int32_t colour, int kind);
int32_t lighten_color(int r, int g, int b);
int32_t label_color_for(int32_t index);
// The colour map of 16-colour icon images (identity after opening).
std::array<uint8_t, 16>& icon_color_map();

// Opens the display at start-up and fills the palette, the drawing state and
// the cursors; 0.
int open_display(int argc, char** argv);
// set_color_nr: entry index takes the colour and the display shows it; the
// result of the animation, or -1 with the error word for an index of 256 or more.
int32_t set_color_nr(int32_t index, int r, int g, int b);
// Redraws what shows the task's own colours after they changed: in each of
// its windows with a valid tree (minimised ones aside, last window first) the
// graphic boxes and the objects of a colour above 15.
void redraw_task_colors(int32_t task);
// Gives back every colour the task holds (the task goes).
void release_task_colors(int32_t task);
// Per entry, how many colours all tasks hold of it together (255 at most).
void task_color_holdings(uint8_t* sum);

// match_palette_color of the display layer: an entry in use within ±1 when
// `search` is set, else (or when none matches) a fresh one; -1 when full.
int32_t match_palette_color(int r, int g, int b, int search);

}  // namespace qe
