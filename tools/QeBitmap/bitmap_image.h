// QeBitmap's working image: a bottom-up BMP of 4, 8 or 24 bits, decoded from
// outside files with every size checked, the standard 16 colours, compacting
// the colour table and the header information text.
#ifndef QE_TOOLS_QEBITMAP_BITMAP_IMAGE_H
#define QE_TOOLS_QEBITMAP_BITMAP_IMAGE_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qe::bitmap {

using Bytes = std::vector<uint8_t>;

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// Sides above this are refused on loading; the image dialog allows up to 2048.
constexpr int kMaxLoadSide = 16384;
constexpr int kMaxCanvasSide = 2048;
constexpr size_t kNewImageSize = 5174;

struct Image {
  int width = 0;
  int height = 0;
  int bits = 8;                // 4, 8 or 24
  Bytes table;                 // 16 or 256 entries of blue, green, red, reserved; none at 24 bits
  Bytes pixels;                // rows bottom-up, each padded to 4 bytes
  int32_t x_pels = 0, y_pels = 0;
  uint32_t colours_used = 0, colours_important = 0;

  size_t line() const;
  uint8_t* row(int y_from_bottom) { return pixels.data() + line() * size_t(y_from_bottom); }
  const uint8_t* row(int y_from_bottom) const { return pixels.data() + line() * size_t(y_from_bottom); }
  int table_entries() const { return int(table.size() / 4); }
  Rgb entry(int i) const { return {table[4 * i + 2], table[4 * i + 1], table[4 * i]}; }
  void set_entry(int i, Rgb c);
  // Index (4 and 8 bits) of pixel (x, y), y from the bottom.
  int index(int x, int y) const;
  void set_index(int x, int y, int i);
  Rgb colour(int x, int y) const;
  void set_colour(int x, int y, Rgb c);  // 24 bits
};

// A blank image of the given size; 4- and 8-bit ones get zeroed tables.
Image make_image(int width, int height, int bits);
// The 64 x 64 8-bit image of "New": every pixel index 1, entry 1 white.
Image new_image();

// The whole file image: 14-byte file header, 40-byte info header, table, rows.
Bytes to_bmp(const Image& image);
// A BMP file image of 1, 4, 8, 24 or 32 bits, uncompressed; 1 and 4 bits come
// back as 4 bits with the standard table, 32 bits as 24, top-down rows
// bottom-up. Nothing when a header or a row reaches beyond the data.
std::optional<Image> parse_bmp(const Bytes& data);
// By the file's extension: PNG and JPEG through the library's converters, else BMP.
std::optional<Image> decode_file_image(const Bytes& data, int format);

Rgb standard_colour(int i);
int nearest_standard(Rgb c);
// 8 bits only: merges (254, 254, 254), moves used entries forward and merges equal
// entries; the counts of the info header become the number of distinct entries.
void compact_table(Image& image);

// The header information of a BMP file image, as its message box shows it.
std::string header_text(const Bytes& bmp);

}  // namespace qe::bitmap

#endif
