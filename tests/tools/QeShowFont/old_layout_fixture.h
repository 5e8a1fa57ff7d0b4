// Hand-made files of the older .qef layout: 256 records of 12 bytes after the
// header, rows most significant bit first from byte 3072 after it.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qe::test {

struct OldGlyph {
  int code, advance, x, y;
  std::vector<std::string> rows;  // '#' ink, top row first
};

inline std::vector<uint8_t> old_layout_image(int version, const std::vector<OldGlyph>& glyphs, bool big_endian,
                                              int cell_height = 12) {
  std::vector<uint8_t> out(492 + 3072, 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + (big_endian ? bytes - 1 - i : i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  put(0, static_cast<uint32_t>(version), 4);
  std::strcpy(reinterpret_cast<char*>(&out[260]), "Old");
  put(448, static_cast<uint32_t>(cell_height), 4);
  put(452, 6, 4);
  put(456, 8, 4);
  put(460, 9, 4);
  put(464, 3, 4);
  put(468, 9999, 4);  // the import ignores the count
  std::vector<uint8_t> rows;
  for (const OldGlyph& g : glyphs) {
    const size_t rec = 492 + 12 * static_cast<size_t>(g.code);
    const int width = g.rows.empty() ? 0 : static_cast<int>(g.rows[0].size());
    out[rec + 0] = static_cast<uint8_t>(static_cast<int8_t>(g.y));
    out[rec + 1] = static_cast<uint8_t>(static_cast<int8_t>(g.x));
    out[rec + 2] = static_cast<uint8_t>(width);
    out[rec + 3] = static_cast<uint8_t>(g.rows.size());
    put(rec + 4, static_cast<uint32_t>(rows.size()), 4);
    put(rec + 10, static_cast<uint32_t>(g.advance), 2);
    for (const std::string& r : g.rows) {
      std::vector<uint8_t> bytes((r.size() + 7) / 8, 0);
      for (size_t i = 0; i < r.size(); ++i)
        if (r[i] == '#') bytes[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
      rows.insert(rows.end(), bytes.begin(), bytes.end());
    }
  }
  out.insert(out.end(), rows.begin(), rows.end());
  return out;
}

}  // namespace qe::test
