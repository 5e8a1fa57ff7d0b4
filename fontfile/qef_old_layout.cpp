// Import of the older .qef layout. The file is outside input: every record's
// rows are checked against the row area before a byte is read.
#include "fontfile/qef_old_layout.h"

#include <cstring>

namespace qe {
namespace {

constexpr size_t kHeaderSize = sizeof(qef_header);
constexpr size_t kWordsAt = 420;  // the 32-bit words a file of the other order has swapped
constexpr int kWords = 18;
constexpr int kFirstCode = 32;

uint32_t word32(const uint8_t* p, bool swapped) {
  return swapped ? uint32_t{p[3]} | uint32_t{p[2]} << 8 | uint32_t{p[1]} << 16 | uint32_t{p[0]} << 24
                 : uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
int16_t word16(const uint8_t* p, bool swapped) {
  return static_cast<int16_t>(swapped ? p[1] | p[0] << 8 : p[0] | p[1] << 8);
}

// Version 1 marks the byte order; version 0 reads the same both ways, so the
// line height (a 16-bit value) tells which order its words are in.
bool other_byte_order(const uint8_t* data) {
  if (word32(data, false) & 0xffff0000u) return true;
  if (word32(data, false) != 0) return false;
  const uint8_t* cell = data + offsetof(qef_header, cell_height);
  return (word32(cell, false) & 0xffff0000u) && !(word32(cell, true) & 0xffff0000u);
}

qef_header read_header(const uint8_t* data, bool swapped) {
  qef_header h;
  std::memcpy(&h, data, kHeaderSize);
  h.version = static_cast<int32_t>(word32(data, swapped));
  int32_t words[kWords];
  for (int i = 0; i < kWords; ++i) words[i] = static_cast<int32_t>(word32(data + kWordsAt + 4 * size_t(i), swapped));
  std::memcpy(reinterpret_cast<uint8_t*>(&h) + kWordsAt, words, sizeof words);
  return h;
}

// One record's glyph; false when its box or rows do not fit the row area.
bool convert_record(const uint8_t* rec, bool swapped, const uint8_t* rows, size_t row_bytes, qef_glyph* g) {
  const auto y = static_cast<int8_t>(rec[0]);
  const auto x = static_cast<int8_t>(rec[1]);
  const auto width = static_cast<int8_t>(rec[2]);
  const auto height = static_cast<int8_t>(rec[3]);
  const uint32_t at = word32(rec + 4, swapped);
  g->box.advance = word16(rec + 10, swapped);
  g->box.x = x;
  g->box.y = y;
  // Advances above 127 do not fit a version-2 record of a font this small.
  if (width < 0 || width > kQefOldMaxWidth || height < 0 || g->box.advance < 0 || g->box.advance > 127)
    return false;
  // A box without a column or a row has no ink.
  if (width == 0 || height == 0) return true;
  g->box.width = width;
  g->box.rows = height;
  const size_t stride = (static_cast<size_t>(width) + 7) / 8;
  if (at > row_bytes || stride * static_cast<size_t>(height) > row_bytes - at) return false;
  g->pixels.assign((static_cast<size_t>(width) * height + 7) / 8, 0);
  for (int r = 0; r < height; ++r) {
    const uint8_t* row = rows + at + stride * static_cast<size_t>(r);
    for (int c = 0; c < width; ++c) {
      if (!(row[c / 8] & (0x80 >> (c % 8)))) continue;
      const size_t k = static_cast<size_t>(r) * width + c;
      g->pixels[k / 8] |= static_cast<uint8_t>(1u << (k % 8));
    }
  }
  return true;
}

}  // namespace

bool is_qef_old_layout(const uint8_t* data, size_t size) {
  if (!data || size < kHeaderSize) return false;
  const bool swapped = other_byte_order(data);
  const uint32_t version = word32(data, swapped);
  return version == 0 || version == 1;
}

bool import_qef_old_layout(const uint8_t* data, size_t size, qef_header* header, std::vector<qef_glyph>* glyphs) {
  glyphs->clear();
  if (!is_qef_old_layout(data, size) || size < kQefOldRowsAt) return false;
  const bool swapped = other_byte_order(data);
  std::vector<qef_glyph> out;
  for (size_t code = kFirstCode; code < kQefOldRecords; ++code) {
    const uint8_t* rec = data + kHeaderSize + code * kQefOldRecordSize;
    if (word16(rec + 10, swapped) == 0) continue;
    qef_glyph g;
    g.code = static_cast<uint16_t>(code);
    if (!convert_record(rec, swapped, data + kQefOldRowsAt, size - kQefOldRowsAt, &g)) return false;
    out.push_back(std::move(g));
  }
  *header = read_header(data, swapped);
  *glyphs = std::move(out);
  return true;
}

}  // namespace qe
