// The .qef reader's side. Files come from outside: every size is checked against
// the image in 64 bits, and glyph records against the glyph area.
#include "fontfile/qef_format.h"

#include <cstring>

namespace qe {
namespace {

constexpr size_t kHeaderSize = sizeof(qef_header);
// Header words 420..488 that a file of the other byte order has swapped.
constexpr size_t kSwappedWordsAt = 420;
constexpr int kSwappedWords = 18;

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[3]) | static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[0]) << 24;
}
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[1] | p[0] << 8); }

// The header in host order; `swapped` tells whether the file is of the other order.
qef_header decode_header(const uint8_t* data, bool* swapped) {
  qef_header h;
  std::memcpy(&h, data, kHeaderSize);
  *swapped = (le32(data) & 0xffff0000u) != 0;
  auto word = [&](size_t at) { return static_cast<int32_t>(*swapped ? be32(data + at) : le32(data + at)); };
  h.version = word(0);
  int32_t words[kSwappedWords];
  for (int i = 0; i < kSwappedWords; ++i) words[i] = word(kSwappedWordsAt + 4 * static_cast<size_t>(i));
  std::memcpy(reinterpret_cast<uint8_t*>(&h) + kSwappedWordsAt, words, sizeof words);
  return h;
}

}  // namespace

bool parse_qef_tables(const uint8_t* data, size_t size, qef_tables* out) {
  if (!data || size < kHeaderSize) return false;
  qef_tables t;
  t.header = decode_header(data, &t.swapped);
  const qef_header& h = t.header;
  const int64_t body = qef_body_size(data);
  if (body < 0 || body > static_cast<int64_t>(size - kHeaderSize)) return false;
  const size_t n = static_cast<size_t>(h.glyph_count);
  t.codes = data + kHeaderSize;
  t.offsets = t.codes + 2 * n;
  t.glyphs = t.offsets + 4 * n;
  // A binary search needs strictly ascending codes; anything else is not a font.
  for (size_t i = 1; i < n; ++i)
    if (qef_code(t, i - 1) >= qef_code(t, i)) return false;
  *out = t;
  return true;
}

int64_t qef_body_size(const uint8_t* header) {
  bool swapped = false;
  const qef_header h = decode_header(header, &swapped);
  if (h.glyph_count < 0 || h.bitmap_size < 0) return -1;
  return 6 * static_cast<int64_t>(h.glyph_count) + h.bitmap_size;
}

uint16_t qef_code(const qef_tables& t, size_t index) {
  return t.swapped ? be16(t.codes + 2 * index) : le16(t.codes + 2 * index);
}

uint32_t qef_offset(const qef_tables& t, size_t index) {
  return t.swapped ? be32(t.offsets + 4 * index) : le32(t.offsets + 4 * index);
}

int64_t qef_pixel_bytes(bool grey, int32_t width, int32_t rows) {
  const int64_t pixels = static_cast<int64_t>(width) * rows;
  return grey ? pixels : (pixels + 7) / 8;
}

int decode_qef_glyph_header(const uint8_t* b, int64_t left, int32_t nominal_height, bool grey, qef_box* box) {
  *box = qef_box{};
  if (!b || left < 3) return 0;
  qef_box m;
  int header = 5;
  if (nominal_height < kQefLongFormHeight && (b[0] & 0x80)) {
    header = 3;
    m.advance = b[0] & 0x3f;
    m.y = (b[1] & 0x0f) * ((b[0] & 0x40) ? -1 : 1);
    m.x = b[1] >> 4;
    m.width = (b[2] >> 4) + 1;
    m.rows = (b[2] & 0x0f) + 1;
  } else {
    if (left < 5) return 0;
    m.advance = b[0];
    m.x = static_cast<int8_t>(b[1]);
    m.y = static_cast<int8_t>(b[2]);
    m.width = b[3];
    m.rows = b[4];
    // An advance of 256 and more has wrapped in its byte.
    if (m.advance < m.width) m.advance = m.advance < m.width - m.width / 4 ? m.advance + 256 : m.width;
  }
  if (header + qef_pixel_bytes(grey, m.width, m.rows) > left) return 0;
  *box = m;
  return header;
}

int32_t qef_name_height(const char* base) {
  size_t end = std::strlen(base), start = end;
  while (start > 0 && base[start - 1] >= '0' && base[start - 1] <= '9' && end - start < 6) --start;
  int32_t value = 0;
  for (size_t i = start; i < end; ++i) value = value * 10 + (base[i] - '0');
  return value;
}

}  // namespace qe
