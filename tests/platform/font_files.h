// Font files made by the tests: a Windows FNT bitmap font and a minimal
// TrueType font whose glyphs are plain rectangles, so what they draw is known
// to the pixel. Also the test configuration of the font layer.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/font.h"
#include "tests/support/fixtures.h"

namespace qe::test {

// The substitution rules as built into the installation tree, over the font
// packages the tests rely on (plus `extra` directories).
inline bool use_test_font_config(std::vector<std::string> extra = {}) {
  std::vector<std::string> dirs = {"/usr/share/fonts/truetype/dejavu",
                                   "/usr/share/fonts/truetype/liberation2"};
  dirs.insert(dirs.end(), extra.begin(), extra.end());
  return platform::font_set_config(std::string(QE_BINARY_DIR) + "/CONFIG/fonts.conf", dirs);
}

class ByteWriter {
 public:
  void u8(uint32_t v) { b_.push_back(uint8_t(v)); }
  void le16(uint32_t v) { u8(v), u8(v >> 8); }
  void le32(uint32_t v) { le16(v), le16(v >> 16); }
  void be16(uint32_t v) { u8(v >> 8), u8(v); }
  void be32(uint32_t v) { be16(v >> 16), be16(v); }
  void bytes(const void* p, size_t n) { b_.insert(b_.end(), (const uint8_t*)p, (const uint8_t*)p + n); }
  void zeros(size_t n) { b_.insert(b_.end(), n, 0); }
  void pad4() { while (b_.size() % 4) u8(0); }
  size_t size() const { return b_.size(); }
  void patch_le16(size_t at, uint32_t v) { b_[at] = uint8_t(v), b_[at + 1] = uint8_t(v >> 8); }
  void patch_le32(size_t at, uint32_t v) { patch_le16(at, v), patch_le16(at + 2, v >> 16); }
  std::vector<uint8_t>& data() { return b_; }

 private:
  std::vector<uint8_t> b_;
};

// The FNT test font: 8 x 12 cells, characters 0x20..0x5A, all blank but 'A'
// and 'X' (rows top to bottom, bit 7 = leftmost pixel), default character '?'.
struct FntFont {
  static constexpr int kWidth = 8, kHeight = 12, kAscent = 10, kInternalLeading = 2;
  static constexpr uint8_t kFirst = 0x20, kLast = 0x5A;
  static constexpr uint8_t kA[kHeight] = {0x00, 0x18, 0x24, 0x42, 0x42, 0x7E,
                                          0x42, 0x42, 0x42, 0x00, 0x00, 0x00};
  static constexpr uint8_t kX[kHeight] = {0x00, 0x81, 0x42, 0x24, 0x18, 0x18,
                                          0x24, 0x42, 0x81, 0x00, 0x00, 0xFF};
  static const uint8_t* rows(char c) { return c == 'A' ? kA : c == 'X' ? kX : nullptr; }
};

// A version 2.0 FNT file with face name `face` (family as FreeType reports it).
inline std::vector<uint8_t> make_fnt(const std::string& face = "QeTestFnt", uint16_t weight = 400) {
  using F = FntFont;
  const int n = F::kLast - F::kFirst + 1;
  const uint32_t table = 118, bits = table + 4 * uint32_t(n + 1);
  const uint32_t face_at = bits + uint32_t(n) * F::kHeight;
  const uint32_t size = face_at + uint32_t(face.size()) + 1;
  ByteWriter w;
  w.le16(0x200);
  w.le32(size);
  char copyright[60] = "test font";
  w.bytes(copyright, 60);
  w.le16(0);                     // raster
  w.le16(9);                     // points
  w.le16(96), w.le16(96);        // resolution
  w.le16(F::kAscent);
  w.le16(F::kInternalLeading);
  w.le16(1);                     // external leading
  w.u8(0), w.u8(0), w.u8(0);     // italic, underline, strike-out
  w.le16(weight);
  w.u8(0);                       // ANSI
  w.le16(F::kWidth), w.le16(F::kHeight);
  w.u8(0x30);                    // fixed pitch (bit 0 clear), modern
  w.le16(F::kWidth), w.le16(F::kWidth);
  w.u8(F::kFirst), w.u8(F::kLast);
  w.u8('?' - F::kFirst), w.u8(' ' - F::kFirst);
  w.le16(0);                     // width bytes (unused)
  w.le32(0);                     // device
  w.le32(face_at);
  w.le32(0);                     // bits pointer
  w.le32(bits);
  w.u8(0);
  for (int i = 0; i <= n; ++i) {  // one extra sentinel entry
    w.le16(i < n ? F::kWidth : 0);
    w.le16(bits + uint32_t(std::min(i, n - 1)) * F::kHeight);
  }
  for (int i = 0; i < n; ++i) {
    const uint8_t* r = F::rows(char(F::kFirst + i));
    for (int y = 0; y < F::kHeight; ++y) w.u8(r ? r[y] : 0);
  }
  w.bytes(face.c_str(), face.size() + 1);
  return std::move(w.data());
}

// A TrueType font of 1000 units per em, ascent 800, descent 200, whose one
// real glyph is the rectangle (0, 0)..(500, 700) with advance 600, mapped
// from `code` in a Windows Unicode map, or in a symbol map when `symbol`.
inline std::vector<uint8_t> make_ttf(const std::string& family, uint16_t code, bool symbol) {
  struct Table {
    const char* tag;
    std::vector<uint8_t> data;
  };
  std::vector<Table> tables;
  auto add = [&](const char* tag, ByteWriter& w) { tables.push_back({tag, std::move(w.data())}); };
  const uint16_t glyphs = 2;

  ByteWriter os2;
  os2.be16(1), os2.be16(600), os2.be16(400), os2.be16(5), os2.be16(0);
  os2.zeros(16);                  // sub- and superscript
  os2.be16(50), os2.be16(250);    // strike-out size, position
  os2.be16(0);                    // family class
  os2.zeros(10);                  // panose
  os2.zeros(16);                  // unicode ranges
  os2.bytes("QETS", 4);
  os2.be16(0x40);
  os2.be16(code), os2.be16(code);
  os2.be16(800), os2.be16(uint16_t(-200)), os2.be16(0);
  os2.be16(800), os2.be16(200);
  os2.be32(symbol ? 0x80000000u : 1u), os2.be32(0);
  add("OS/2", os2);

  ByteWriter cmap;
  cmap.be16(0), cmap.be16(1);
  cmap.be16(3), cmap.be16(symbol ? 0 : 1), cmap.be32(12);
  cmap.be16(4), cmap.be16(32), cmap.be16(0);  // format, length, language
  cmap.be16(4), cmap.be16(4), cmap.be16(1), cmap.be16(0);
  cmap.be16(code), cmap.be16(0xFFFF), cmap.be16(0);
  cmap.be16(code), cmap.be16(0xFFFF);
  cmap.be16(uint16_t(1 - code)), cmap.be16(1);
  cmap.be16(0), cmap.be16(0);
  add("cmap", cmap);

  ByteWriter glyf;  // glyph 0 empty, glyph 1 the rectangle
  glyf.be16(1), glyf.be16(0), glyf.be16(0), glyf.be16(500), glyf.be16(700);
  glyf.be16(3), glyf.be16(0);
  for (int i = 0; i < 4; ++i) glyf.u8(1);
  for (int dx : {0, 0, 500, 0}) glyf.be16(uint16_t(dx));
  for (int dy : {0, 700, 0, -700}) glyf.be16(uint16_t(dy));
  glyf.pad4();
  const uint32_t glyf_size = uint32_t(glyf.size());
  add("glyf", glyf);

  ByteWriter head;
  head.be32(0x00010000), head.be32(0x00010000), head.be32(0), head.be32(0x5F0F3CF5);
  head.be16(0x000B), head.be16(1000);
  head.zeros(16);
  head.be16(0), head.be16(0), head.be16(500), head.be16(700);
  head.be16(0), head.be16(8), head.be16(2), head.be16(0), head.be16(0);
  add("head", head);

  ByteWriter hhea;
  hhea.be32(0x00010000), hhea.be16(800), hhea.be16(uint16_t(-200)), hhea.be16(90);
  hhea.be16(600), hhea.be16(0), hhea.be16(0), hhea.be16(500);
  hhea.be16(1), hhea.be16(0), hhea.be16(0);
  hhea.zeros(8);
  hhea.be16(0), hhea.be16(glyphs);
  add("hhea", hhea);

  ByteWriter hmtx;
  for (int i = 0; i < glyphs; ++i) hmtx.be16(600), hmtx.be16(0);
  add("hmtx", hmtx);

  ByteWriter loca;
  loca.be16(0), loca.be16(0), loca.be16(glyf_size / 2);
  loca.pad4();
  add("loca", loca);

  ByteWriter maxp;
  maxp.be32(0x00010000), maxp.be16(glyphs), maxp.be16(4), maxp.be16(1);
  maxp.be16(0), maxp.be16(0), maxp.be16(2);
  maxp.zeros(18);
  add("maxp", maxp);

  ByteWriter name;
  const uint16_t ids[] = {1, 2, 4, 6};
  const std::string values[] = {family, "Regular", family, family};
  name.be16(0), name.be16(4), name.be16(6 + 12 * 4);
  uint16_t offset = 0;
  for (int i = 0; i < 4; ++i) {
    name.be16(3), name.be16(1), name.be16(0x409), name.be16(ids[i]);
    name.be16(uint16_t(values[i].size() * 2)), name.be16(offset);
    offset = uint16_t(offset + values[i].size() * 2);
  }
  for (const auto& v : values)
    for (char c : v) name.be16(uint8_t(c));
  name.pad4();
  add("name", name);

  ByteWriter post;
  post.be32(0x00030000), post.be32(0), post.be16(uint16_t(-100)), post.be16(50);
  post.zeros(20);
  add("post", post);

  ByteWriter f;
  const uint16_t n = uint16_t(tables.size());
  f.be32(0x00010000), f.be16(n), f.be16(128), f.be16(3), f.be16(uint16_t(n * 16 - 128));
  uint32_t at = 12 + 16u * n;
  for (const auto& t : tables) {
    uint32_t sum = 0;
    for (size_t i = 0; i < t.data.size(); i += 4) {
      uint32_t word = 0;
      for (size_t k = 0; k < 4; ++k) word = word << 8 | (i + k < t.data.size() ? t.data[i + k] : 0);
      sum += word;
    }
    f.bytes(t.tag, 4), f.be32(sum), f.be32(at), f.be32(uint32_t(t.data.size()));
    at += uint32_t((t.data.size() + 3) & ~size_t(3));
  }
  for (const auto& t : tables) {
    f.bytes(t.data.data(), t.data.size());
    f.pad4();
  }
  return std::move(f.data());
}

inline std::vector<unsigned char> as_file(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

}  // namespace qe::test
