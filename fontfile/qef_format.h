// Bitmap font files (.qef): the header as it lies in the file, the checked view
// of a whole file image and the glyph header encoding, for readers and writers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qe {

// The fixed header at the start of every .qef file, little-endian as written.
struct qef_header {
  int32_t version;          // 2; also the byte-order mark
  char full_name[256];
  char face_name[32];
  char notice[128];
  int32_t reserved1[3];
  int32_t reference_size;   // not used by readers
  int32_t reserved2[3];
  int32_t cell_height;      // low 16 bits: the line height
  int32_t avg_width;
  int32_t max_width;
  int32_t ascent;
  int32_t descent;
  int32_t glyph_count;
  int32_t extra_advance;    // spacing added to every advance
  int32_t flags;
  int32_t style;
  int32_t weight;
  int32_t bitmap_size;      // bytes of the glyph area
};
static_assert(sizeof(qef_header) == 492);
static_assert(offsetof(qef_header, full_name) == 4);
static_assert(offsetof(qef_header, face_name) == 260);
static_assert(offsetof(qef_header, notice) == 292);
static_assert(offsetof(qef_header, reserved1) == 420);
static_assert(offsetof(qef_header, reference_size) == 432);
static_assert(offsetof(qef_header, cell_height) == 448);
static_assert(offsetof(qef_header, glyph_count) == 468);
static_assert(offsetof(qef_header, flags) == 476);
static_assert(offsetof(qef_header, style) == 480);
static_assert(offsetof(qef_header, bitmap_size) == 488);

inline constexpr int32_t kQefVersion = 2;
inline constexpr int32_t kQefProportional = 0x1;  // flags
inline constexpr int32_t kQefStyleBold = 0x2;
inline constexpr int32_t kQefStyleItalic = 0x4;
inline constexpr int32_t kQefGreyGlyphs = 0x100;  // style: one coverage byte per pixel
// Fonts of this nominal height and more store every glyph header in the long form.
inline constexpr int kQefLongFormHeight = 128;

// A whole file image, checked: the header in host order and where its tables
// lie in the image (in the file's byte order, see qef_code / qef_offset).
struct qef_tables {
  qef_header header;
  bool swapped = false;      // the file is of the other byte order
  const uint8_t* codes = nullptr;
  const uint8_t* offsets = nullptr;
  const uint8_t* glyphs = nullptr;
};
// False for an image that is truncated or inconsistent (negative counts, sizes
// beyond the image, codes not strictly ascending).
[[nodiscard]] bool parse_qef_tables(const uint8_t* data, size_t size, qef_tables* out);
// Bytes after the 492-byte header that it announces, or -1 when a count is negative.
[[nodiscard]] int64_t qef_body_size(const uint8_t* header);
uint16_t qef_code(const qef_tables& t, size_t index);
uint32_t qef_offset(const qef_tables& t, size_t index);

// One glyph's box and advance.
struct qef_box {
  int32_t advance = 0;
  int32_t x = 0;      // columns from the cell's left edge to the box
  int32_t y = 0;      // rows from the baseline to the box's bottom row, up positive
  int32_t width = 0;
  int32_t rows = 0;
};
// Decodes the glyph header at `record` with `left` bytes up to the end of the
// glyph area; its length (3 or 5), or 0 when the header or its pixel data would
// not fit there.
int decode_qef_glyph_header(const uint8_t* record, int64_t left, int32_t nominal_height, bool grey, qef_box* box);
// Encodes a glyph header into `out`; its length (3 or 5).
int encode_qef_glyph_header(const qef_box& box, int32_t nominal_height, uint8_t out[5]);
// Bytes of pixel data of a box.
[[nodiscard]] int64_t qef_pixel_bytes(bool grey, int32_t width, int32_t rows);
// The height a base name ends with ("Arial12" -> 12), else 0.
[[nodiscard]] int32_t qef_name_height(const char* base);

// A glyph to write: its code, box and pixel data in the font's layout.
struct qef_glyph {
  uint16_t code = 0;
  qef_box box;
  std::vector<uint8_t> pixels;
};
// The file image of a font: `header` with version, glyph_count and bitmap_size
// filled in, then codes, offsets and glyph records. False (and `out` empty) when
// the codes are not strictly ascending or a glyph's pixel data does not fit its box.
[[nodiscard]] bool build_qef_image(const qef_header& header, const std::vector<qef_glyph>& glyphs,
                                   int32_t nominal_height, std::vector<uint8_t>* out);
// Writes an image as a new file (an existing one is replaced); false on failure.
[[nodiscard]] bool write_qef_file(const std::string& path, const std::vector<uint8_t>& image);
// A font's file name: face without blanks, "B", "I" or "BI" from the style bits,
// the height as at least two digits, ".qef".
[[nodiscard]] std::string qef_file_name(std::string_view face, int32_t style, int height);

}  // namespace qe
