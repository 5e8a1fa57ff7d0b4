// Checked views of BMP and icon data in memory, shared by the image modules.
// Every reader here takes the data with its size and refuses what does not fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "library/images/bitmap.h"

namespace qe::image {

using Bytes = std::span<const uint8_t>;

static_assert(sizeof(qe_bitmap_fileheader) == 14);
static_assert(offsetof(qe_bitmap_fileheader, size) == 2);
static_assert(offsetof(qe_bitmap_fileheader, offset) == 10);
static_assert(sizeof(qe_bitmap_infoheader) == 40);
static_assert(offsetof(qe_bitmap_infoheader, planes) == 12);
static_assert(offsetof(qe_bitmap_infoheader, compression) == 16);
static_assert(offsetof(qe_bitmap_infoheader, colors_important) == 36);
static_assert(sizeof(qe_icon_entry) == 16);
static_assert(offsetof(qe_icon_entry, data_offset) == 12);
static_assert(sizeof(qe_pixel) == 12);

inline constexpr size_t kHeaderSize = QE_BMP_HEADER_SIZE;
inline constexpr size_t kPalette8Size = 1024;
inline constexpr size_t kIconEntrySize = 16;

inline uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void put_le16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Bytes per stored line, in 64 bits so that no width overflows.
[[nodiscard]] uint64_t bytes_per_line(int64_t width, int64_t bit_count);

// The 54 bytes as stored: little-endian fields, then the byte-order rule. The
// sizes are not recomputed.
void read_header(const uint8_t* p, qe_bitmap_fileheader& file, qe_bitmap_infoheader& info);
void write_header(uint8_t* p, const qe_bitmap_fileheader& file, const qe_bitmap_infoheader& info);

// |height| x bytes per line, and that plus the data offset, in 64 bits.
[[nodiscard]] uint64_t pixel_bytes(const qe_bitmap_infoheader& info);
[[nodiscard]] uint64_t file_size(const qe_bitmap_fileheader& file, const qe_bitmap_infoheader& info);
// The same, as the 32-bit header words carry them: a size beyond 32 bits saturates,
// so that no size check passes with it.
[[nodiscard]] uint32_t saturate32(uint64_t value);

// An uncompressed (or bit-field) BMP whose every part lies inside the data.
struct BmpView {
  qe_bitmap_fileheader file{};
  qe_bitmap_infoheader info{};
  int32_t width = 0;
  int32_t height = 0;  // rows, always positive
  bool top_down = false;
  int bit_count = 0;
  size_t line = 0;  // bytes per stored line
  const uint8_t* palette = nullptr;  // 4-byte entries (blue, green, red, 0)
  size_t palette_count = 0;
  const uint8_t* pixels = nullptr;  // first stored line

  // Stored line i (0 = first in the data).
  [[nodiscard]] const uint8_t* stored_line(int i) const { return pixels + size_t(i) * line; }
  // Line shown at the top + y.
  [[nodiscard]] const uint8_t* shown_line(int y) const {
    return stored_line(top_down ? y : height - 1 - y);
  }
};

// Checks header, depth (1, 4, 8, 16, 24, 32), compression (0 or 3), palette and
// pixel data against the data's size.
[[nodiscard]] std::optional<BmpView> parse_bmp(Bytes data);

// Image type of data with `size` readable bytes (SIZE_MAX: the caller vouches for the bytes read).
[[nodiscard]] int image_type(const uint8_t* data, size_t size);
// Size an image states for itself: BMP header, icon directory, vector object; 0 when
// unknown. With a known size, a directory or header beyond it gives 0.
[[nodiscard]] int64_t stated_size(const uint8_t* data, size_t size);

// Directory entry n of an icon file, byte order mended; empty outside the entries
// or the data.
[[nodiscard]] std::optional<qe_icon_entry> icon_entry(const uint8_t* data, size_t size, int n);
[[nodiscard]] int icon_entry_count(const uint8_t* data, size_t size);

// Type of a file name by its extension (3 or 4 characters after the last '.').
[[nodiscard]] int type_of_name(const char* name);

// An open file read whole through the file layer, then closed; empty on failure
// and for a negative id.
[[nodiscard]] std::vector<uint8_t> read_whole(int id);

// A heap block (qe_alloc) holding a copy of `bytes`; null when it cannot be had.
[[nodiscard]] void* heap_copy(Bytes bytes);

// A BMP of width x height in `bits` (8 with a 256-entry palette, 24 or 32), with
// its header filled and its palette and pixels zeroed; lines bottom-up unless
// top_down. Null when the sizes overflow or memory fails. Size through out_size.
[[nodiscard]] uint8_t* new_bmp(int32_t width, int32_t height, int bits, bool top_down, size_t extra,
                               size_t* out_size);

// The wanted decode size of qe_set_image_size.
struct WantedSize {
  int32_t width = 0;
  int32_t height = 0;
};
WantedSize& wanted_size();

// Decoded image to BMP (checked heap); null on failure.
[[nodiscard]] uint8_t* bmp_from_image(const image_buffer& image, size_t* out_size);
// An image_buffer over a BMP's pixel data (rows point into the data, the palette into
// `palette_rgb`); false for a BMP the codecs cannot take.
[[nodiscard]] bool image_from_bmp(const BmpView& bmp, image_buffer& image, std::vector<uint8_t*>& rows,
                                  std::vector<uint8_t>& palette_rgb);

// Icon file to BMP, bounded by the size; null with *out_size 0 when no entry fits.
[[nodiscard]] uint8_t* icon_to_bmp(Bytes data, size_t* out_size, int* entry, int flags);

// Dithering of a 24- or 32-bit BMP to 8 bits with a palette of 4-byte entries
// (blue, green, red, 0); null when the BMP does not qualify.
[[nodiscard]] uint8_t* dither(const BmpView& bmp, int bits, const uint8_t* palette, int count,
                              size_t* out_size);
// The 150-entry default palette in 4-byte entries.
[[nodiscard]] const uint8_t* default_palette();
inline constexpr int kDefaultPaletteCount = 150;
// Nearest entry by squared distance, skipping 35 and 77..80; ties keep the lower index.
[[nodiscard]] int nearest_entry(const uint8_t* palette, int count, int r, int g, int b);

}  // namespace qe::image
