// Row scaling: nearest-neighbour columns in every depth, smooth shrinking and
// enlarging, whole-factor block copies, and BMP images made by stretch_bitmap.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/render/pictures/stretch_image.h"
#include "library/images/bitmap.h"  // after the server headers (a pool kind macro)

namespace qe::test {
namespace {

struct SmoothOff {
  ~SmoothOff() { clear_state_flag(kFlagSmoothScaling); }
};

// Pixel value i at column i of a one-row picture of `depth` bits.
std::vector<uint8_t> numbered_row(int32_t depth, int32_t width) {
  std::vector<uint8_t> row(size_t(row_bytes(width, depth)), 0);
  for (int32_t i = 0; i < width; ++i) {
    const uint8_t v = uint8_t(i + 1);
    switch (depth) {
      case 1: if (i % 2 == 0) row[size_t(i / 8)] |= uint8_t(1u << (i % 8)); break;
      case 4: row[size_t(i / 2)] |= (i & 1) ? v : uint8_t(v << 4); break;
      case 8: row[size_t(i)] = v; break;
      case 16: row[size_t(i) * 2] = v, row[size_t(i) * 2 + 1] = uint8_t(v + 100); break;
      case 24: for (int c = 0; c < 3; ++c) row[size_t(i) * 3 + c] = uint8_t(v + 10 * c); break;
      case 32: for (int c = 0; c < 4; ++c) row[size_t(i) * 4 + c] = uint8_t(v + 10 * c); break;
    }
  }
  return row;
}

// The source column each destination column shows.
std::vector<int32_t> columns_shown(int32_t depth, const uint8_t* row, int32_t width) {
  std::vector<int32_t> shown;
  for (int32_t x = 0; x < width; ++x) {
    int32_t v = 0;
    switch (depth) {
      case 4: v = ((x & 1) ? row[x / 2] & 15 : row[x / 2] >> 4) - 1; break;
      case 8: v = row[x] - 1; break;
      case 16:
        v = row[x * 2] - 1;
        EXPECT_EQ(row[x * 2 + 1], v + 101);
        break;
      case 24:
        v = row[x * 3] - 1;
        EXPECT_EQ(row[x * 3 + 2], v + 21);
        break;
      case 32:
        v = row[x * 4] - 1;
        EXPECT_EQ(row[x * 4 + 3], v + 31);
        break;
    }
    shown.push_back(v);
  }
  return shown;
}

TEST(StretchImage, NearestFromThreeToSevenColumnsInEveryDepth) {
  for (int32_t depth : {4, 8, 16, 24, 32}) {
    SCOPED_TRACE(depth);
    const std::vector<uint8_t> src = numbered_row(depth, 3);
    uint8_t* out = StretchImage(src.data(), depth, 3, int32_t(src.size()), 1, 7, 1, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(columns_shown(depth, out, 7), (std::vector<int32_t>{0, 0, 0, 1, 1, 2, 2}));
    mem_free(out);
  }
  // One bit: columns 0 and 2 set, 1 clear.
  const std::vector<uint8_t> bits = numbered_row(1, 3);
  uint8_t* out = StretchImage(bits.data(), 1, 3, 4, 1, 7, 1, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out[0], 0b1100111);
  mem_free(out);
}

TEST(StretchImage, NearestWritesOnlyItsOwnBitsIntoAGivenBlock) {
  // A given output is not cleared first: 1-bit rows must still come out
  // without stale bits, 4-bit rows without the other nibble's old value.
  const std::vector<uint8_t> bits = numbered_row(1, 3);
  std::vector<uint8_t> out(8, 0xff);
  ASSERT_EQ(StretchImage(bits.data(), 1, 3, 4, 1, 7, 2, out.data()), out.data());
  EXPECT_EQ(out[0], 0b1100111);
  EXPECT_EQ(out[4], 0b1100111);
  const std::vector<uint8_t> nibbles = numbered_row(4, 3);
  std::fill(out.begin(), out.end(), 0xff);
  ASSERT_NE(StretchImage(nibbles.data(), 4, 3, 4, 1, 3, 1, out.data()), nullptr);
  EXPECT_EQ(out[0], 0x12);
  EXPECT_EQ(out[1] >> 4, 3);
}

TEST(StretchImage, RowsRepeatAndSkipByTheRowTable) {
  // Three 8-bit rows of values 1, 2, 3 to 5 rows, then to 2 rows.
  std::vector<uint8_t> src(12);
  for (int y = 0; y < 3; ++y) std::fill_n(src.begin() + y * 4, 4, uint8_t(y + 1));
  struct Case {
    int32_t h;
    std::vector<uint8_t> rows;
  } cases[] = {{5, {1, 1, 2, 2, 3}}, {2, {1, 2}}, {3, {1, 2, 3}}};
  for (const Case& c : cases) {
    uint8_t* out = StretchImage(src.data(), 8, 4, 4, 3, 4, c.h, nullptr);
    ASSERT_NE(out, nullptr);
    for (int32_t y = 0; y < c.h; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(out[y * 4 + x], c.rows[size_t(y)]) << "h " << c.h << " row " << y;
    mem_free(out);
  }
}

TEST(StretchImage, WholeFactorsRepeatEachPixelAndRow) {
  // 3 x 2 pixels, each a distinct word, to factors 1..5 (2..4 use block copies).
  std::vector<uint32_t> src(6);
  for (uint32_t i = 0; i < 6; ++i) src[i] = 0x01020304u * (i + 1);
  for (int32_t k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    auto* out = reinterpret_cast<uint32_t*>(
        StretchImage(reinterpret_cast<uint8_t*>(src.data()), 32, 3, 12, 2, 3 * k, 2 * k, nullptr));
    ASSERT_NE(out, nullptr);
    for (int32_t y = 0; y < 2 * k; ++y)
      for (int32_t x = 0; x < 3 * k; ++x) ASSERT_EQ(out[y * 3 * k + x], src[size_t((y / k) * 3 + x / k)]);
    mem_free(out);
  }
}

TEST(StretchImage, SmoothAveragesDownAndInterpolatesUp) {
  SmoothOff off;
  set_state_flag(kFlagSmoothScaling);
  struct Case {
    const char* name;
    int32_t depth;
    std::vector<uint8_t> src;  // channel values of one row
    int32_t dst_w;
    std::vector<uint8_t> want;
  } cases[] = {
      {"shrink 24", 24, {0, 0, 255, 255}, 2, {0, 254}},
      {"shrink 32, alpha too", 32, {0, 0, 255, 255}, 2, {0, 254}},
      {"shrink by 3", 24, {30, 60, 90, 0, 0, 0}, 2, {59, 0}},
      // The right edge interpolates towards the last pixel itself.
      {"enlarge 24", 24, {0, 255}, 4, {0, 127, 255, 255}},
      {"enlarge 32", 32, {200, 100}, 4, {200, 150, 100, 100}},
      {"same width", 24, {5, 6, 7}, 3, {5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t n = c.depth / 8, w = int32_t(c.src.size());
    std::vector<uint8_t> row(size_t(row_bytes(w, c.depth)));
    for (int32_t i = 0; i < w; ++i) std::fill_n(row.begin() + i * n, n, c.src[size_t(i)]);
    // Two equal rows, so the column pass keeps the row pass's values.
    std::vector<uint8_t> src = row;
    src.insert(src.end(), row.begin(), row.end());
    uint8_t* out = StretchImage(src.data(), c.depth, w, int32_t(row.size()), 2, c.dst_w, 2, nullptr);
    ASSERT_NE(out, nullptr);
    const int32_t bpl = row_bytes(c.dst_w, c.depth);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t i = 0; i < c.dst_w; ++i)
        for (int32_t ch = 0; ch < n; ++ch) EXPECT_EQ(out[y * bpl + i * n + ch], c.want[size_t(i)]) << i;
    mem_free(out);
  }
}

TEST(StretchImage, SmoothWorksAlongColumnsToo) {
  SmoothOff off;
  set_state_flag(kFlagSmoothScaling);
  const uint8_t src[4 * 4] = {0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255};
  uint8_t* out = StretchImage(src, 32, 1, 4, 4, 1, 2, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[4], 254);
  mem_free(out);
  const uint8_t two[8] = {0, 0, 0, 0, 255, 255, 255, 255};
  out = StretchImage(two, 32, 1, 4, 2, 1, 4, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ((std::vector<uint8_t>{out[0], out[4], out[8], out[12]}), (std::vector<uint8_t>{0, 127, 255, 255}));
  mem_free(out);
}

TEST(StretchImage, SmoothLeavesOtherDepthsToNearest) {
  SmoothOff off;
  set_state_flag(kFlagSmoothScaling);
  const uint8_t src[4] = {0, 255, 0, 0};
  uint8_t* out = StretchImage(src, 8, 2, 4, 1, 4, 1, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ((std::vector<uint8_t>(out, out + 4)), (std::vector<uint8_t>{0, 0, 255, 255}));
  mem_free(out);
}

TEST(StretchImage, RefusesEmptyExtents) {
  const uint8_t src[4] = {};
  for (auto [sw, sh, dw, dh] : {std::array{0, 1, 1, 1}, {1, 0, 1, 1}, {1, 1, 0, 1}, {1, 1, 1, -3}})
    EXPECT_EQ(StretchImage(src, 8, sw, 4, sh, dw, dh, nullptr), nullptr);
  EXPECT_EQ(StretchImage(nullptr, 8, 1, 4, 1, 1, 1, nullptr), nullptr);
  // Rows shorter than the width claims.
  EXPECT_EQ(StretchImage(src, 32, 2, 4, 1, 1, 1, nullptr), nullptr);
}

// An 8-bit BMP of 3 x 2 with a two-entry colour table, bottom-up.
std::vector<uint8_t> small_bmp(int32_t height_sign) {
  std::vector<uint8_t> b = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,  // file header
                            40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0, 8, 0, 0, 0,
                            0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                            1, 2, 3, 0, 4, 5, 6, 0,  // colour table
                            0, 1, 0, 0, 1, 1, 0, 0};
  if (height_sign < 0) b[22] = 0xfe, b[23] = b[24] = b[25] = 0xff;
  return b;
}

TEST(StretchBitmap, HeadersAndColourTableMatchAHandMadeImage) {
  for (int32_t sign : {1, -1}) {
    SCOPED_TRACE(sign);
    const std::vector<uint8_t> src = small_bmp(sign);
    long size = -1;
    uint8_t* out = stretch_bitmap(src.data(), 6, 1, &size);
    ASSERT_NE(out, nullptr);
    // 6 x 1: 8 bytes a row (two bytes of padding, cleared); the first source row.
    std::vector<uint8_t> want = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0,
                                 40, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0, 0, 0, 0, 0, 8, 0, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
                                 1, 2, 3, 0, 4, 5, 6, 0,
                                 0, 0, 1, 1, 0, 0, 0, 0};
    if (sign < 0) want[22] = want[23] = want[24] = want[25] = 0xff;
    ASSERT_EQ(size, long(want.size()));
    EXPECT_EQ(std::vector<uint8_t>(out, out + size), want);
    mem_free(out);
  }
}

TEST(StretchBitmap, RefusesSizesBelowOneAndDamagedHeaders) {
  const std::vector<uint8_t> src = small_bmp(1);
  for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, -1}}) {
    long size = 99;
    EXPECT_EQ(stretch_bitmap(src.data(), w, h, &size), nullptr);
    EXPECT_EQ(size, 0);
  }
  std::vector<uint8_t> short_file = src;
  short_file[2] = 60;  // the file claims fewer bytes than its pixels take
  long size = 99;
  EXPECT_EQ(stretch_bitmap(short_file.data(), 2, 2, &size), nullptr);
  EXPECT_EQ(size, 0);
  std::vector<uint8_t> no_width = src;
  no_width[18] = 0;
  EXPECT_EQ(stretch_bitmap(no_width.data(), 2, 2, nullptr), nullptr);
}

}  // namespace
}  // namespace qe::test
