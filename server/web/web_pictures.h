// Pictures of what the server drew, for the browsers: taken, shrunk by
// sending repeated rows and columns once, encoded as PNG or JPEG and sent as
// one binary frame ahead of the command that refers to them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace qe {

struct QeRect;

// One part of a picture: its source rectangle, and where it lies in the
// packed picture.
struct picture_tile {
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t px = 0, py = 0;
};

// Places the tiles (their w and h) into one strip as high as the tallest
// (px, py set, the order kept) and gives the strip's size.
void pack_tiles(std::vector<picture_tile>& tiles, int32_t* out_w, int32_t* out_h);
// The sort orders of the packing: taller first (then wider), wider first
// (then taller).
int compare_tile_height(const void* a, const void* b);
int compare_tile_width(const void* a, const void* b);

// Picture flags.
inline constexpr uint32_t kPictureWindowList = 0x10;
inline constexpr uint32_t kPictureNoMerge = 0x200;
// The object kinds that decide the format: none, a bitmap, anything else.
inline constexpr int32_t kPictureNoObject = -1;
inline constexpr int32_t kPictureBitmapType = 33;

// What `write_picture` takes: 32-bit pixels (blue, green, red, alpha), rows
// bottom-up.
struct Picture {
  const uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0;
  int32_t bytes_per_row = 0;
  int32_t x = 0, y = 0;  // source position
  std::vector<picture_tile> tiles;
  uint32_t flags = 0;
};

// What the next display command tells of its picture.
struct picture_info {
  int32_t id = 0;
  int32_t x = 0, y = 0, w = 0, h = 0;
  int32_t size = 0;   // encoded bytes
  int32_t flags = 0;  // 1 a tile list, 2 a window list
  std::vector<picture_tile> tiles;
  std::vector<int32_t> windows;  // window numbers, bottom first
  bool jpeg = false;
};
// The info of the last picture sent; id 0 when none waits for its command.
picture_info& last_picture();
// The row and column lists ("%ld:%ld;" pairs) of the last picture; empty
// when nothing was merged.
std::string& picture_row_list();
std::string& picture_column_list();
// Forgets the last picture and its lists once a command has carried them.
void clear_picture();

// The next picture id: 1..999, then 1 again.
int32_t next_picture_id();

// Runs of identical consecutive rows (top first) kept once: the rows kept,
// and the "%ld:%ld;" list of the runs longer than one.
std::vector<int32_t> merge_rows(const std::vector<const uint8_t*>& rows, int32_t width, std::string* list);
// The same for columns; nothing is merged unless at least 11 columns go.
std::vector<int32_t> merge_columns(const std::vector<const uint8_t*>& rows, int32_t width, std::string* list);
// Whether the picture goes as JPEG.
bool picture_is_jpeg(const Picture& p, int32_t object_type);

// Shrinks, encodes and sends one picture and leaves its info; the encoded
// size, 0 when nothing was sent.
long write_picture(const Picture& p, int32_t object_type, int32_t id);

// A capture request: the object (null for the whole window) and the area in
// server coordinates.
struct CaptureArea {
  int32_t mode = 18;
  int32_t x = 0, y = 0, w = 0, h = 0;
};
// Takes the area from the screen and sends it; its picture id, 0 when no
// picture was sent. The area is cut to the display.
int32_t httpd_capture_area(const CaptureArea& area, int32_t object_type, uint32_t flags);
// Takes the parts (server coordinates) from the screen as tiles packed into
// one picture and sends it; the tiles' sources are in browser coordinates.
// Its picture id, 0 when none was sent. Parts are cut to the display.
int32_t httpd_capture_tiles(const std::vector<QeRect>& parts, int32_t object_type);

}  // namespace qe
