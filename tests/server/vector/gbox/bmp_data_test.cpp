// Compressed pictures of graphic-box elements: the decoded layout, the clip
// test and the refusals of damaged, short and oversized data.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "library/compression/gzip.h"
#include "server/core/memory.h"
#include "server/vector/gbox/bmp_data.h"
#include "tests/support/lzw_writer.h"

namespace qe {
namespace {

using Bytes = std::vector<uint8_t>;

void put(Bytes& b, size_t at, uint32_t v, int n) {
  for (int k = 0; k < n; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
}

// A w x h picture of `bits` per pixel with its colour table, rows numbered.
Bytes bmp(int32_t w, int32_t h, int bits) {
  const uint32_t table = bits == 8 ? 1024 : 0, row = uint32_t((w * bits + 31) / 32 * 4);
  const uint32_t offset = 54 + table, size = offset + row * uint32_t(h);
  Bytes b(size, 0);
  put(b, 0, 'B' | 'M' << 8, 2), put(b, 2, size, 4), put(b, 10, offset, 4), put(b, 14, 40, 4);
  put(b, 18, uint32_t(w), 4), put(b, 22, uint32_t(h), 4), put(b, 26, 1, 2), put(b, 28, uint32_t(bits), 2);
  put(b, 34, row * uint32_t(h), 4);
  for (uint32_t i = offset; i < size; ++i) b[i] = uint8_t(i * 7);
  return b;
}

Bytes gzip(const Bytes& data) {
  gzip_ctrl(GZIP_ALLOC, -1);
  Bytes out(data.size() + data.size() / 100 + 64);
  long status = 0;
  const long n = gzip_compress(&status, long(data.size()), data.data(), long(data.size()), out.data(), long(out.size()));
  gzip_ctrl(GZIP_FREE, -1);
  out.resize(n > 0 ? size_t(n) : 0);
  return out;
}

struct Decoded {
  uint8_t* p = nullptr;
  int32_t size = 0;
  ~Decoded() { mem_free(p); }
};

void load(const Bytes& z, Decoded* d, int32_t cx = kNoClip, int32_t cy = kNoClip, int32_t cw = kNoClip,
          int32_t ch = kNoClip) {
  d->p = load_bmp_data(z.data(), int32_t(z.size()), 0, 0, cx, cy, cw, ch, &d->size, false);
}

uint32_t word(const uint8_t* p, size_t at) {
  uint32_t v;
  std::memcpy(&v, p + at, 4);
  return v;
}

TEST(BmpData, GzipPicturesComeWithTheirRowsMovedTwoBytesOn) {
  struct Case {
    const char* name;
    int bits;
    uint32_t offset;
  };
  for (const Case& c : {Case{"8 bits", 8, 1080}, Case{"24 bits", 24, 56}}) {
    SCOPED_TRACE(c.name);
    const Bytes file = bmp(5, 3, c.bits);
    Decoded d;
    load(gzip(file), &d);
    ASSERT_NE(d.p, nullptr);
    EXPECT_EQ(word(d.p, 10), c.offset);
    EXPECT_EQ(word(d.p, 2), file.size() + 2);
    EXPECT_EQ(size_t(d.size), file.size() + 2);
    // Headers and table as they were; the rows whole behind the gap.
    EXPECT_EQ(std::memcmp(d.p + 14, file.data() + 14, c.offset - 2 - 14), 0);
    EXPECT_EQ(std::memcmp(d.p + c.offset, file.data() + c.offset - 2, file.size() - (c.offset - 2)), 0);
  }
}

TEST(BmpData, LzwPicturesKeepTheFileLayout) {
  struct Case {
    const char* name;
    int32_t w, h;
    int bits;
  };
  // The large one takes many decoding steps past the first read.
  for (const Case& c : {Case{"8 bits", 5, 3, 8}, Case{"24 bits, 300 x 200", 300, 200, 24}}) {
    SCOPED_TRACE(c.name);
    const Bytes file = bmp(c.w, c.h, c.bits);
    Decoded d;
    load(test::LzwWriter().encode(file), &d);
    ASSERT_NE(d.p, nullptr);
    ASSERT_EQ(size_t(d.size), file.size());
    EXPECT_EQ(std::memcmp(d.p, file.data(), file.size()), 0);
  }
}

TEST(BmpData, APictureOutsideTheClipIsNotDecoded) {
  const Bytes z = gzip(bmp(10, 10, 24));
  Decoded in, out;
  load(z, &in, 5, 5, 20, 20);
  load(z, &out, 100, 100, 20, 20);
  EXPECT_NE(in.p, nullptr);
  EXPECT_EQ(out.p, nullptr);
  // The header alone comes from the prefix.
  int32_t n = 0;
  uint8_t* head = load_bmp_data(z.data(), int32_t(z.size()), 0, 0, kNoClip, kNoClip, kNoClip, kNoClip, &n, true);
  ASSERT_NE(head, nullptr);
  EXPECT_GE(n, 54);
  EXPECT_EQ(word(head, 18), 10u);
  mem_free(head);
}

TEST(BmpData, DamagedShortAndOversizedPicturesGiveNull) {
  const Bytes good = bmp(4, 4, 24);
  auto with = [&](size_t at, uint32_t v) {
    Bytes b = good;
    put(b, at, v, 4);
    return b;
  };
  Bytes cut = gzip(good);
  cut.resize(cut.size() / 2);
  Bytes garbage(300);
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
  garbage[0] = 0x1f, garbage[1] = 0x8b;
  Bytes truncated_file = good;
  truncated_file.resize(good.size() - 8);
  struct Case {
    const char* name;
    Bytes data;
  };
  const Case cases[] = {
      {"fewer than 54 decoded bytes", gzip(Bytes(good.begin(), good.begin() + 40))},
      {"width 0", gzip(with(18, 0))},
      {"height -2^31", gzip(with(22, 0x80000000u))},
      {"2^30 x 2^30", gzip(with(22, 1u << 30)) },
      {"a picture cut short", gzip(truncated_file)},
      {"gzip cut in half", cut},
      {"gzip garbage", garbage},
      {"LZW garbage", Bytes(200, 0x5a)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes data = c.data;
    if (std::string(c.name) == "2^30 x 2^30") {
      Bytes b = with(18, 1u << 30);
      put(b, 22, 1u << 30, 4);
      data = gzip(b);
    }
    Decoded d;
    load(data, &d);
    EXPECT_EQ(d.p, nullptr);
  }
}

}  // namespace
}  // namespace qe
