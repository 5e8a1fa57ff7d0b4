// A Windows .fon file made by the tests: DeReded faces whose glyphs are a
// known pattern per character, so what they draw is known to the pixel.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

#include "tests/platform/font_files.h"
#include "tests/support/fixtures.h"

namespace qe::test {

struct FonFace {
  std::string name;  // "DeReded12", "DeRededB12"
  int width = 8;     // 1..8
  int height = 12;
  int ascent = 10;
  uint16_t weight = 400;
};

// Row y of character c (bit 7 the leftmost pixel), cut to the face's width.
inline uint8_t fon_row(const FonFace& f, int c, int y) {
  if (y < 2 || y >= f.height - 2 || c == ' ') return 0;
  const uint8_t bits = uint8_t((c * 37 + y * 19) | 0x81);
  return uint8_t(bits & uint8_t(0xFF << (8 - f.width)));
}

// One FNT (version 2) of the characters 0x20..0x7E, fixed pitch.
inline std::vector<uint8_t> make_pattern_fnt(const FonFace& f) {
  const int first = 0x20, last = 0x7E, n = last - first + 1;
  const uint32_t table = 118, bits = table + 4 * uint32_t(n + 1);
  const uint32_t face_at = bits + uint32_t(n * f.height);
  const uint32_t size = face_at + uint32_t(f.name.size()) + 1;
  ByteWriter w;
  w.le16(0x200);
  w.le32(size);
  char copyright[60] = "test font";
  w.bytes(copyright, 60);
  w.le16(0), w.le16(9), w.le16(96), w.le16(96);
  w.le16(uint32_t(f.ascent));
  w.le16(0), w.le16(0);       // internal and external leading
  w.u8(0), w.u8(0), w.u8(0);  // italic, underline, strike-out
  w.le16(f.weight);
  w.u8(0);
  w.le16(uint32_t(f.width)), w.le16(uint32_t(f.height));
  w.u8(0x30);
  w.le16(uint32_t(f.width)), w.le16(uint32_t(f.width));
  w.u8(first), w.u8(last), w.u8('?' - first), w.u8(' ' - first);
  w.le16(0), w.le32(0);
  w.le32(face_at), w.le32(0), w.le32(bits);
  w.u8(0);
  for (int i = 0; i <= n; ++i) {
    w.le16(i < n ? uint32_t(f.width) : 0);
    w.le16(bits + uint32_t(std::min(i, n - 1) * f.height));
  }
  for (int i = 0; i < n; ++i)
    for (int y = 0; y < f.height; ++y) w.u8(fon_row(f, first + i, y));
  w.bytes(f.name.c_str(), f.name.size() + 1);
  return std::move(w.data());
}

// An NE executable holding the faces as font resources.
inline std::vector<uint8_t> make_fon(const std::vector<FonFace>& faces) {
  std::vector<std::vector<uint8_t>> fnts;
  for (const FonFace& f : faces) fnts.push_back(make_pattern_fnt(f));
  const uint32_t ne = 64, resources = 64;  // resource table relative to the NE header
  const uint32_t table_size = 2 + 8 + 12 * uint32_t(fnts.size()) + 2;
  uint32_t at = (ne + resources + table_size + 16 + 15) & ~15u;
  ByteWriter w;
  w.le16(0x5A4D);
  w.zeros(0x3C - 2);
  w.le32(ne);
  w.le16(0x454E);
  w.zeros(0x24 - 2);
  w.le16(resources);
  w.le16(resources + table_size);  // resident names: empty
  w.zeros(size_t(ne + resources) - w.size());
  w.le16(4);  // offsets in units of 16 bytes
  w.le16(0x8008), w.le16(uint32_t(fnts.size())), w.le32(0);
  std::vector<uint32_t> offsets;
  for (size_t i = 0; i < fnts.size(); ++i) {
    offsets.push_back(at);
    const uint32_t units = uint32_t((fnts[i].size() + 15) / 16);
    w.le16(at / 16), w.le16(units), w.le16(0x1C30), w.le16(0x8001 + uint32_t(i)), w.le32(0);
    at += units * 16;
  }
  w.le16(0);
  w.zeros(2);
  for (size_t i = 0; i < fnts.size(); ++i) {
    w.zeros(offsets[i] - w.size());
    w.bytes(fnts[i].data(), fnts[i].size());
  }
  w.zeros(((w.size() + 15) & ~size_t(15)) - w.size());
  return std::move(w.data());
}

// The installation directory with FONTS/Sarvint9.fon, fixed before anything
// asks for it.
class InstallDir : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::make_unique<TempDir>();
    setenv("SARVINT9", dir_->path().c_str(), 1);
    mkdir((dir_->path() + "/FONTS").c_str(), 0700);
    ASSERT_TRUE(write_file(fon(), as_file(make_fon({FonFace{"DeReded12", 8, 12, 10, 400}, FonFace{"DeRededB12", 8, 12, 10, 700}}))));
    ASSERT_TRUE(use_test_font_config({"/usr/share/fonts/truetype/wqy"}));
  }
  static std::string fon() { return dir_->path() + "/FONTS/Sarvint9.fon"; }

 private:
  static inline std::unique_ptr<TempDir> dir_;
};

}  // namespace qe::test
