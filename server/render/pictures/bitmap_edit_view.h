// The editing view of a picture: every picture pixel a block of zoom x zoom
// pixels with grid lines and a raised or plain frame around it, and the icons
// of the record's icon layer drawn into their pixels' blocks.
#pragma once
#include <array>
#include <cstdint>

namespace qe {

struct image_rec;

// The colours of the grid: the background (base) and its light and dark
// shade as palette indices, with their entries in the real server palette
// (a picture's own colour table may stand in for it while it is drawn), and
// the entry of the grid colour.
struct GridShades {
  int32_t base = 0, light = 0, dark = 0;
  std::array<uint8_t, 4> base_entry{}, light_entry{}, dark_entry{}, grid_entry{};
};
extern GridShades grid_shades;
// Takes the shades of background `colour` from the server palette as it is now.
void set_grid_shades(int32_t colour);

// While set, blocks and grid lines go into these 32-bit rows (bottom-up) of
// the screen rectangle {x, y, w, h} instead of the screen.
struct BlockBuffer {
  uint8_t* pixels;
  int32_t x, y, w, h;
};
extern BlockBuffer* block_buffer;

// What the blocks of one chunk are coloured from besides its pixels.
struct EditSource {
  const uint8_t* table = nullptr;  // the picture's colour table (blue, green, red, 0)
  int32_t table_slots = 0;
  const uint8_t* layer = nullptr;  // icon layer byte of the chunk's first pixel
  int64_t layer_stride = 0;        // bytes from one picture row to the next
  uint8_t* const* icons = nullptr; // icon_list_pixels arrays
  int32_t icon_count = 0;
};

// Draws `rows` rows of `width` picture pixels (padded to 4 bytes, bottom-up)
// as blocks whose first has its bottom-left corner at screen (x, y); only the
// blocks inside the clip. Nothing for zooms below 2.
void draw_zoomed_pixels(int32_t x, int32_t y, int32_t width, int32_t rows, int32_t depth, const uint8_t* pixels,
                        int32_t colour, int32_t zoom_x, int32_t zoom_y, image_rec* rec, const EditSource& source);
// The grid lines and frames of one row of `count` blocks of the record's zoom
// whose first block has its bottom-left corner at (x, y).
void draw_pixel_grid(const image_rec* rec, int32_t x, int32_t y, int32_t count);

inline constexpr int32_t kIconSide = 32;
inline constexpr int32_t kIconPixels = kIconSide * kIconSide;
inline constexpr uint8_t kIconClear = 255;
// One 32 x 32 array of palette indices per icon of the record's icon list
// (kIconClear where the icon is transparent); null when it has none or
// without memory. Freed with free_icon_list.
uint8_t** icon_list_pixels(const image_rec* rec);
void free_icon_list(uint8_t** icons, int32_t count);
// Fills a w x h block of 8-bit pixels (`line` bytes a row) with `colour` and
// copies the centred w x h part of `icon` (when given) over it.
void put_icon_pixels(uint8_t* block, int32_t line, int32_t w, int32_t h, const uint8_t* icon, uint8_t colour);

}  // namespace qe
