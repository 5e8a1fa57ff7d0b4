// The .qef reader. Files come from outside: every size is checked against the
// file in 64 bits before anything is allocated or read, and glyph records are
// checked against the glyph area whenever they are decoded.
#include "server/text/qef_font.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "library/files/dirs.h"
#include "library/files/files.h"
#include "server/core/memory.h"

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
  const uint32_t version = le32(data);
  *swapped = (version & 0xffff0000u) != 0;
  auto word = [&](size_t at) { return static_cast<int32_t>(*swapped ? be32(data + at) : le32(data + at)); };
  h.version = word(0);
  int32_t words[kSwappedWords];
  for (int i = 0; i < kSwappedWords; ++i) words[i] = word(kSwappedWordsAt + 4 * static_cast<size_t>(i));
  std::memcpy(reinterpret_cast<uint8_t*>(&h) + kSwappedWordsAt, words, sizeof words);
  return h;
}

// Bytes after the header that the header announces, or -1 when a count is negative.
int64_t body_size(const qef_header& h) {
  if (h.glyph_count < 0 || h.bitmap_size < 0) return -1;
  return 6 * static_cast<int64_t>(h.glyph_count) + h.bitmap_size;
}

// Base name: after the last '/' up to the last '.', at most 39 characters.
void copy_base_name(const char* path, char* out) {
  const char* start = path ? path : "";
  if (const char* slash = std::strrchr(start, '/')) start = slash + 1;
  const char* dot = std::strrchr(start, '.');
  size_t n = dot ? static_cast<size_t>(dot - start) : std::strlen(start);
  n = std::min<size_t>(n, 39);
  std::memcpy(out, start, n);
  out[n] = 0;
}

// The height the file name ends with ("Arial12" -> 12), else 0.
int32_t name_height(const char* base) {
  size_t end = std::strlen(base), start = end;
  while (start > 0 && base[start - 1] >= '0' && base[start - 1] <= '9' && end - start < 6) --start;
  int32_t value = 0;
  for (size_t i = start; i < end; ++i) value = value * 10 + (base[i] - '0');
  return value;
}

// Largest advance and (sum / N) - 1 from the glyphs themselves.
void compute_proportional_widths(qef_font* f) {
  if (f->glyph_count <= 0) return;
  int64_t sum = 0;
  int32_t largest = 0;
  for (int i = 0; i < f->glyph_count; ++i) {
    glyph_metrics m;
    decode_qef_glyph(f, qef_glyph_record(f, i), &m);
    sum += m.advance;
    largest = std::max(largest, m.advance);
  }
  f->max_width = largest;
  f->char_width = static_cast<int32_t>(sum / f->glyph_count) - 1;
}

}  // namespace

qef_font* parse_qef_font(const uint8_t* data, size_t size, const char* path) {
  if (!data || size < kHeaderSize) return nullptr;
  bool swapped = false;
  const qef_header h = decode_header(data, &swapped);
  const int64_t body = body_size(h);
  if (body < 0 || body > static_cast<int64_t>(size - kHeaderSize)) return nullptr;

  const size_t n = static_cast<size_t>(h.glyph_count);
  const size_t glyph_bytes = static_cast<size_t>(h.bitmap_size);
  const uint8_t* codes_at = data + kHeaderSize;
  const uint8_t* offsets_at = codes_at + 2 * n;
  // A binary search needs strictly ascending codes; anything else is not a font.
  for (size_t i = 1; i < n; ++i) {
    const uint16_t a = swapped ? be16(codes_at + 2 * (i - 1)) : le16(codes_at + 2 * (i - 1));
    const uint16_t b = swapped ? be16(codes_at + 2 * i) : le16(codes_at + 2 * i);
    if (a >= b) return nullptr;
  }

  const size_t total = sizeof(qef_font) + 6 * n + glyph_bytes;
  auto* f = static_cast<qef_font*>(mem_alloc(static_cast<long>(total)));
  if (!f) return nullptr;
  auto* offsets = reinterpret_cast<uint32_t*>(f + 1);
  auto* codes = reinterpret_cast<uint16_t*>(offsets + n);
  auto* glyphs = reinterpret_cast<uint8_t*>(codes + n);
  for (size_t i = 0; i < n; ++i) {
    codes[i] = swapped ? be16(codes_at + 2 * i) : le16(codes_at + 2 * i);
    offsets[i] = swapped ? be32(offsets_at + 4 * i) : le32(offsets_at + 4 * i);
  }
  if (glyph_bytes) std::memcpy(glyphs, offsets_at + 4 * n, glyph_bytes);

  f->version = h.version;
  copy_base_name(path, f->base_name);
  f->line_height = static_cast<int16_t>(h.cell_height & 0xffff);
  f->char_width = h.avg_width;
  f->max_width = h.max_width;
  f->ascent = h.ascent;
  f->descent = h.descent;
  f->glyph_count = h.glyph_count;
  f->spacing = h.extra_advance;
  f->flags = h.flags;
  f->type = h.style & kQefGreyGlyphs;
  f->weight = h.weight;
  f->bitmap_size = h.bitmap_size;
  f->search_step = qe_calculate_binary_search_size(h.glyph_count - 1);
  f->nominal_height = name_height(f->base_name);
  if (f->nominal_height == 0) f->nominal_height = f->line_height;
  f->offsets = offsets;
  f->codes = codes;
  f->glyphs = glyphs;
  if (f->flags & kQefProportional) compute_proportional_widths(f);
  return f;
}

qef_font* read_qef_font(int file, const char* path) {
  std::vector<uint8_t> image(kHeaderSize);
  if (qe_read(file, image.data(), static_cast<int>(kHeaderSize)) != static_cast<int>(kHeaderSize)) return nullptr;
  bool swapped = false;
  const int64_t body = body_size(decode_header(image.data(), &swapped));
  // Nothing is allocated for more than the file holds.
  const long position = qe_lseek(file, 0, 1);
  const long file_size = qe_get_size(file);
  if (body < 0 || position < 0 || file_size < position || body > file_size - position) return nullptr;
  image.resize(kHeaderSize + static_cast<size_t>(body));
  size_t have = kHeaderSize;
  while (have < image.size()) {
    const size_t chunk = std::min<size_t>(image.size() - have, 1u << 30);
    const int got = qe_read(file, image.data() + have, static_cast<int>(chunk));
    if (got <= 0) return nullptr;
    have += static_cast<size_t>(got);
  }
  return parse_qef_font(image.data(), image.size(), path);
}

void free_qef_font(qef_font* font) {
  if (font) (void)mem_free(font);
}

const uint8_t* qef_glyph_record(const qef_font* font, int index) {
  if (!font || index < 0 || index >= font->glyph_count) return nullptr;
  const uint32_t offset = font->offsets[index];
  if (offset >= static_cast<uint32_t>(font->bitmap_size)) return nullptr;
  return font->glyphs + offset;
}

int64_t qef_pixel_bytes(const qef_font* font, int32_t width, int32_t rows) {
  const int64_t pixels = static_cast<int64_t>(width) * rows;
  return (font->type & kQefGreyGlyphs) ? pixels : (pixels + 7) / 8;
}

const uint8_t* decode_qef_glyph(const qef_font* font, const uint8_t* record, glyph_metrics* m) {
  *m = glyph_metrics{};
  if (!font || !record || record < font->glyphs) return nullptr;
  const int64_t left = static_cast<int64_t>(font->bitmap_size) - (record - font->glyphs);
  if (left < 3) return nullptr;
  const uint8_t* b = record;
  int64_t header = 5;
  if (font->nominal_height < kQefLongFormHeight && (b[0] & 0x80)) {
    header = 3;
    m->advance = b[0] & 0x3f;
    m->y = (b[1] & 0x0f) * ((b[0] & 0x40) ? -1 : 1);
    m->x = b[1] >> 4;
    m->width = (b[2] >> 4) + 1;
    m->rows = (b[2] & 0x0f) + 1;
  } else {
    if (left < 5) return nullptr;
    m->advance = b[0];
    m->x = static_cast<int8_t>(b[1]);
    m->y = static_cast<int8_t>(b[2]);
    m->width = b[3];
    m->rows = b[4];
    // An advance of 256 and more has wrapped in its byte.
    if (m->advance < m->width) m->advance = m->advance < m->width - m->width / 4 ? m->advance + 256 : m->width;
  }
  if (header + qef_pixel_bytes(font, m->width, m->rows) > left) {
    *m = glyph_metrics{};
    return nullptr;
  }
  return record + header;
}

int qef_pixel(const qef_font* font, const glyph_metrics& m, const uint8_t* pixels, int column, int row) {
  if (!pixels || column < 0 || row < 0 || column >= m.width || row >= m.rows) return 0;
  const int64_t k = static_cast<int64_t>(row) * m.width + column;
  if (font->type & kQefGreyGlyphs) return pixels[k];
  return (pixels[k / 8] >> (k % 8)) & 1 ? 255 : 0;
}

}  // namespace qe
