// BMP pictures drawn into windows: magnified or reduced by whole factors, with
// their colours mapped where the display needs it, piece by visible piece.
#pragma once
#include <cstdint>

namespace qe {

struct image_rec;
struct obj_rec;

inline constexpr int kFlagPictureIndices = 226;  // 8-bit pixels index the picture's own table
inline constexpr int32_t kErrChunkMemory = 0x02004a09;
inline constexpr int32_t kEmptyBitmapSize = 11078;

// Palette index of the editing grid; -1 none (set by the bitmap objects
// around one drawing).
extern int32_t grid_color;

// A new 100 x 100 8-bit picture (the checked heap) with the fixed colours of
// the server palette, every pixel `fill`; null without memory.
uint8_t* create_empty_bitmap(uint8_t fill);

// Draws `picture` (else the record's) with its bottom-left corner at window
// (x, y). mode -1 only prepares (maps colours, stores the sizes), 1 draws;
// bit 31 maps without taking free palette entries. Zoom n > 1 magnifies,
// -n reduces; 0 and -1 keep the size. colour: the background index (-1 the
// fill colour). 0, or -1 when nothing could be drawn.
int32_t DrawBitmap(obj_rec* obj, int32_t x, int32_t y, uint8_t* picture, int32_t mode, int32_t zoom_x, int32_t zoom_y,
                   image_rec* rec, int32_t colour);

// Rows of a picture (padded to 4 bytes, bottom-up) at window (x, y), zoomed
// and converted for the display.
void put_pixel_rows(int32_t x, int32_t y, int32_t width, int32_t rows, int32_t depth, const uint8_t* pixels,
                    int32_t colour, int32_t zoom_x, int32_t zoom_y, const image_rec* rec);

}  // namespace qe
