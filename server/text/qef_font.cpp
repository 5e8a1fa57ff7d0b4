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
  qef_tables t;
  if (!parse_qef_tables(data, size, &t)) return nullptr;
  const qef_header& h = t.header;
  const size_t n = static_cast<size_t>(h.glyph_count);
  const size_t glyph_bytes = static_cast<size_t>(h.bitmap_size);
  const size_t total = sizeof(qef_font) + 6 * n + glyph_bytes;
  auto* f = static_cast<qef_font*>(mem_alloc(static_cast<long>(total)));
  if (!f) return nullptr;
  auto* offsets = reinterpret_cast<uint32_t*>(f + 1);
  auto* codes = reinterpret_cast<uint16_t*>(offsets + n);
  auto* glyphs = reinterpret_cast<uint8_t*>(codes + n);
  for (size_t i = 0; i < n; ++i) {
    codes[i] = qef_code(t, i);
    offsets[i] = qef_offset(t, i);
  }
  if (glyph_bytes) std::memcpy(glyphs, t.glyphs, glyph_bytes);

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
  f->nominal_height = qef_name_height(f->base_name);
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
  const int64_t body = qef_body_size(image.data());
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
  return qef_pixel_bytes((font->type & kQefGreyGlyphs) != 0, width, rows);
}

const uint8_t* decode_qef_glyph(const qef_font* font, const uint8_t* record, glyph_metrics* m) {
  *m = glyph_metrics{};
  if (!font || !record || record < font->glyphs) return nullptr;
  const int64_t left = static_cast<int64_t>(font->bitmap_size) - (record - font->glyphs);
  qef_box box;
  const int header =
      decode_qef_glyph_header(record, left, font->nominal_height, (font->type & kQefGreyGlyphs) != 0, &box);
  if (header == 0) return nullptr;
  m->advance = box.advance;
  m->x = box.x;
  m->y = box.y;
  m->width = box.width;
  m->rows = box.rows;
  return record + header;
}

int qef_pixel(const qef_font* font, const glyph_metrics& m, const uint8_t* pixels, int column, int row) {
  if (!pixels || column < 0 || row < 0 || column >= m.width || row >= m.rows) return 0;
  const int64_t k = static_cast<int64_t>(row) * m.width + column;
  if (font->type & kQefGreyGlyphs) return pixels[k];
  return (pixels[k / 8] >> (k % 8)) & 1 ? 255 : 0;
}

}  // namespace qe
