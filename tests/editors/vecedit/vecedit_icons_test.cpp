// The BMP reductions, the entries of the editor's icon files and the size
// bits read back from icon files, against hand-made pictures and directories,
// without a server.
#include "editors/vecedit/vecedit_icons.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_render.h"
#include "library/Sarvint9.h"
#include "library/images/bitmap.h"
#include "tests/editors/vecedit/bmp24.h"
#include "tests/editors/vecedit/vecedit_support.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;

namespace {

using Bytes = std::vector<uint8_t>;
using Channel = std::function<uint8_t(int x, int row, int channel)>;

void put(Bytes& b, size_t at, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= uint32_t{p[i]} << (8 * i);
  return v;
}

// A BMP of `bits` (24 or 32) whose byte of channel c at (x, memory row) is f.
Bytes bmp(int w, int h, int bits, const Channel& f) {
  const int bpp = bits / 8, line = (w * bpp + 3) & ~3;
  Bytes b(54 + static_cast<size_t>(line) * h, 0);
  b[0] = 'B', b[1] = 'M';
  put(b, 2, static_cast<uint32_t>(b.size()), 4);
  put(b, 10, 54, 4);
  put(b, 14, 40, 4);
  put(b, 18, static_cast<uint32_t>(w), 4);
  put(b, 22, static_cast<uint32_t>(h), 4);
  put(b, 26, 1, 2);
  put(b, 28, static_cast<uint32_t>(bits), 2);
  put(b, 34, static_cast<uint32_t>(line * h), 4);
  for (int r = 0; r < h; ++r)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < bpp; ++c) b[54 + static_cast<size_t>(r * line + x * bpp + c)] = f(x, r, c);
  return b;
}

// A 4-bit BMP with its 16-colour palette (colour i = i, 2i, 3i, 0).
Bytes bmp4(int w, int h) {
  const int line = ((w * 4 + 31) / 32) * 4;
  Bytes b(118 + static_cast<size_t>(line) * h, 0);
  b[0] = 'B', b[1] = 'M';
  put(b, 2, static_cast<uint32_t>(b.size()), 4);
  put(b, 10, 118, 4);
  put(b, 14, 40, 4);
  put(b, 18, static_cast<uint32_t>(w), 4);
  put(b, 22, static_cast<uint32_t>(h), 4);
  put(b, 26, 1, 2);
  put(b, 28, 4, 2);
  put(b, 34, static_cast<uint32_t>(line * h), 4);
  for (int i = 0; i < 16; ++i)
    b[54 + 4 * i] = uint8_t(i), b[55 + 4 * i] = uint8_t(2 * i), b[56 + 4 * i] = uint8_t(3 * i);
  for (size_t i = 118; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7);
  return b;
}

// A heap BMP as bytes; the block is freed.
Bytes take(void* block, long size) {
  Bytes out;
  if (block) out.assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
  if (block) qe_free(block);
  return out;
}

Bytes reduce(const Bytes& b, int factor) {
  long size = 0;
  void* out = vecedit_reduce_bitmap(b.data(), static_cast<long>(b.size()), factor, &size);
  return take(out, size);
}

// Each 4 x 4 block holds 16 different values around a base: the average
// (base + 7.5) is rounded down.
uint8_t blocky(int x, int r, int c) {
  return static_cast<uint8_t>(16 * ((x / 4 + r / 4 + c) % 8) + (x % 4) + 4 * (r % 4));
}

TEST(VecEditReduce, ChannelAveragesRoundedDown) {
  const Bytes src = bmp(64, 64, 32, blocky);
  struct Case {
    int factor, side;
  };
  for (const Case c : {Case{4, 16}, Case{2, 32}}) {
    SCOPED_TRACE(c.factor);
    const Bytes out = reduce(src, c.factor);
    ASSERT_EQ(out.size(), 54u + 4u * c.side * c.side);
    EXPECT_EQ(get(&out[18], 4), uint32_t(c.side));
    EXPECT_EQ(get(&out[22], 4), uint32_t(c.side));
    EXPECT_EQ(get(&out[28], 2), 32u);
    EXPECT_EQ(get(&out[34], 4), 4u * c.side * c.side);
    EXPECT_EQ(get(&out[2], 4), 54u + 4u * c.side * c.side);
    for (int r = 0; r < c.side; ++r)
      for (int x = 0; x < c.side; ++x)
        for (int ch = 0; ch < 4; ++ch) {
          unsigned sum = 0;
          for (int dy = 0; dy < c.factor; ++dy)
            for (int dx = 0; dx < c.factor; ++dx) sum += blocky(x * c.factor + dx, r * c.factor + dy, ch);
          ASSERT_EQ(out[54 + 4 * (r * c.side + x) + ch], sum / (c.factor * c.factor)) << x << "," << r << "," << ch;
        }
  }
  // By 4 every block's average is its base + 7.
  const Bytes by4 = reduce(src, 4);
  EXPECT_EQ(by4[54], 16 * 0 + 7);
  EXPECT_EQ(by4[54 + 4 + 1], 16 * 2 + 7);
}

TEST(VecEditReduce, TwentyFourBitsReduceAsTheir32BitTwin) {
  const auto rgb = [](int x, int r, int c) { return static_cast<uint8_t>(x * 5 + r * 3 + c * 40); };
  const Bytes b24 = bmp(64, 64, 24, rgb);
  const Bytes b32 = bmp(64, 64, 32, [&](int x, int r, int c) { return c == 3 ? uint8_t(255) : rgb(x, r, c); });
  for (int factor : {2, 4}) EXPECT_EQ(reduce(b24, factor), reduce(b32, factor)) << factor;
  // A width that leaves padding in the 24-bit rows.
  const Bytes odd24 = bmp(10, 6, 24, rgb);
  const Bytes odd32 = bmp(10, 6, 32, [&](int x, int r, int c) { return c == 3 ? uint8_t(255) : rgb(x, r, c); });
  const Bytes out = reduce(odd24, 4);
  ASSERT_EQ(out.size(), 54u + 2 * 1 * 4);
  EXPECT_EQ(out, reduce(odd32, 4));
}

TEST(VecEditReduce, WhatCannotBeReducedGivesNothing) {
  Bytes truncated = bmp(64, 64, 32, blocky);
  truncated.resize(2000);
  const struct {
    const char* what;
    Bytes b;
    int factor;
  } cases[] = {{"4 bits", bmp4(16, 16), 2},
               {"factor 3", bmp(64, 64, 32, blocky), 3},
               {"truncated", truncated, 2},
               {"smaller than the factor", bmp(3, 3, 32, blocky), 4},
               {"empty", {}, 2}};
  for (const auto& c : cases) {
    long size = 7;
    EXPECT_EQ(vecedit_reduce_bitmap(c.b.data(), static_cast<long>(c.b.size()), c.factor, &size), nullptr) << c.what;
  }
}

// The pixels of a PNG as a 32-bit BMP's, rows bottom first.
Bytes png_pixels(const uint8_t* png, size_t n) {
  long size = 0;
  void* decoded = qe_convert_png_to_bmp(png, static_cast<long>(n), &size, 0);
  const Bytes bmp_bytes = take(decoded, size);
  if (bmp_bytes.size() < 54) return {};
  long wide = 0;
  void* block = vecedit_bitmap_32(bmp_bytes.data(), static_cast<long>(bmp_bytes.size()), &wide);
  Bytes b32 = take(block, wide);
  if (b32.size() < 54) return {};
  return Bytes(b32.begin() + get(&b32[10], 4), b32.end());
}

TEST(VecEditIconEntries, KindBySizeAndDepth) {
  const auto grey = [](int x, int r, int c) { return static_cast<uint8_t>(c == 3 ? 255 : x + r); };
  struct Case {
    const char* what;
    Bytes b;
    int width_byte, height_byte, colours, planes, bits;
    bool png;
  };
  const Case cases[] = {
      {"16 x 16, 4 bits", bmp4(16, 16), 16, 16, 16, 0, 4, false},
      {"16 x 16, 24 bits", bmp(16, 16, 24, grey), 16, 16, 16, 0, 24, false},
      {"64 x 16, 24 bits: low enough", bmp(64, 16, 24, grey), 64, 16, 16, 0, 24, false},
      {"40 x 40, 24 bits", bmp(40, 40, 24, grey), 40, 40, 0, 1, 32, true},
      {"32 x 32, 32 bits", bmp(32, 32, 32, grey), 32, 32, 0, 1, 32, true},
      {"256 x 256, 32 bits", bmp(256, 256, 32, grey), 0, 0, 0, 1, 32, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes data{0xEE};  // what earlier entries left
    qe_icon_entry e{};
    const long got = vecedit_icon_entry(data, &e, c.b.data(), static_cast<long>(c.b.size()), 1000);
    ASSERT_GT(got, 0);
    ASSERT_EQ(data.size(), 1u + size_t(got));
    EXPECT_EQ(data[0], 0xEE);
    EXPECT_EQ(e.width, c.width_byte);
    EXPECT_EQ(e.height, c.height_byte);
    EXPECT_EQ(e.color_count, c.colours);
    EXPECT_EQ(e.reserved, 0);
    EXPECT_EQ(e.planes, c.planes);
    EXPECT_EQ(e.bit_count, c.bits);
    EXPECT_EQ(e.data_size, uint32_t(got));
    EXPECT_EQ(e.data_offset, 1000u);
    const uint8_t* d = data.data() + 1;
    const uint32_t offset = get(&c.b[10], 4), image = uint32_t(c.b.size()) - offset;
    if (c.png) {
      EXPECT_EQ(std::string(d + 1, d + 4), "PNG");
      long wide = 0;
      void* block = vecedit_bitmap_32(c.b.data(), static_cast<long>(c.b.size()), &wide);
      const Bytes b32 = take(block, wide);
      ASSERT_GT(b32.size(), 54u);
      EXPECT_EQ(png_pixels(d, size_t(got)), Bytes(b32.begin() + 54, b32.end()));
      continue;
    }
    // Info header with the doubled height, 64 bytes of palette, the pixels.
    EXPECT_EQ(e.data_size, image + 104);
    EXPECT_EQ(get(d, 4), 40u);
    EXPECT_EQ(get(d + 4, 4), get(&c.b[18], 4));
    EXPECT_EQ(get(d + 8, 4), 2 * get(&c.b[22], 4));
    EXPECT_EQ(get(d + 14, 2), uint32_t(c.bits));
    const Bytes palette(d + 40, d + 104);
    if (offset == 118)
      EXPECT_EQ(palette, Bytes(c.b.begin() + 54, c.b.begin() + 118));
    else
      EXPECT_EQ(palette, Bytes(64, 0)) << "a picture without palette gets none";
    EXPECT_EQ(Bytes(d + 104, d + got), Bytes(c.b.begin() + offset, c.b.end()));
  }
}

TEST(VecEditIconEntries, UnreadablePicturesLeaveTheEntryCleared) {
  Bytes bad = bmp(40, 40, 24, blocky);
  put(bad, 22, 4000, 4);  // rows beyond the data
  for (const Bytes& b : {bad, Bytes{}, Bytes(60, 0)}) {
    Bytes data{1, 2, 3};
    qe_icon_entry e;
    std::memset(&e, 0x55, sizeof e);
    EXPECT_EQ(vecedit_icon_entry(data, &e, b.data(), static_cast<long>(b.size()), 77), 0);
    EXPECT_EQ(data, (Bytes{1, 2, 3}));
    const qe_icon_entry zero{};
    EXPECT_EQ(std::memcmp(&e, &zero, sizeof e), 0);
  }
}

// A directory of hand-made entries: width, height, bit count; the data are
// left out (the sizes read only the directory).
Bytes directory(int count_word, const std::vector<std::array<int, 3>>& entries) {
  Bytes b(6 + 16 * entries.size(), 0);
  put(b, 2, 1, 2);
  put(b, 4, static_cast<uint32_t>(count_word), 2);
  for (size_t i = 0; i < entries.size(); ++i) {
    b[6 + 16 * i] = static_cast<uint8_t>(entries[i][0]);
    b[7 + 16 * i] = static_cast<uint8_t>(entries[i][1]);
    put(b, 12 + 16 * i, static_cast<uint32_t>(entries[i][2]), 2);
  }
  return b;
}

TEST(VecEditIconSizes, BitsOfTheDirectory) {
  struct Case {
    const char* what;
    Bytes b;
    int info;
  };
  const Case cases[] = {
      {"16 .. 256 square 32-bit",
       directory(8, {{16, 16, 32},
                     {32, 32, 32},
                     {48, 48, 32},
                     {64, 64, 32},
                     {72, 72, 32},
                     {96, 96, 32},
                     {128, 128, 32},
                     {0, 0, 32}}),
       0x1FE},
      {"4-bit 32 x 32", directory(1, {{32, 32, 4}}), 0x001},
      {"4-bit 16 x 16", directory(1, {{16, 16, 4}}), 0},
      {"last entry wider than high", directory(2, {{32, 32, 32}, {40, 39, 32}}), 0x204},
      {"a wider entry that is not the last", directory(2, {{40, 39, 32}, {16, 16, 32}}), 0x002},
      {"24 x 24", directory(1, {{24, 24, 32}}), 0},
      {"not square", directory(1, {{32, 16, 32}}), 0x200},
      {"24-bit square", directory(1, {{32, 32, 24}}), 0},
      {"count byte 0x80", directory(0x80, {{16, 16, 32}, {32, 32, 32}}), 0},
      {"count byte 0xFF: negative", directory(0xFF, {{16, 16, 32}}), 0},
      {"high count byte ignored", directory(0x0101, {{16, 16, 32}, {32, 32, 32}}), 0x002},
      {"count beyond the file", directory(5, {{16, 16, 32}, {32, 32, 32}}), 0x006},
      {"only a head", Bytes{0, 0, 1, 0, 3, 0}, 0},
      {"shorter than a head", Bytes{0, 0, 1, 0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy of exactly the file's size, so that a read past it shows.
    Bytes copy = c.b;
    EXPECT_EQ(vecedit_icon_sizes(copy.data(), static_cast<long>(copy.size())), c.info);
  }
  EXPECT_EQ(vecedit_icon_sizes(nullptr, 100), 0);
  // 255 entries announced in 100 bytes.
  Bytes many(100, 0x20);
  many[4] = 0x7F, many[5] = 0;
  EXPECT_EQ(vecedit_icon_sizes(many.data(), 100), 0);
  many[4] = 0xFF;
  EXPECT_EQ(vecedit_icon_sizes(many.data(), 100), 0);
}

// A fixed 100 x 100 object holding the list.
vector_object* object_of(const std::vector<vector_element>& list) {
  vector_object* o = new_object_header(100, 100);
  o->flags = kFixedSize;
  o->lists[0].elements = vecedit_alloc_elements(static_cast<int>(list.size()));
  std::memcpy(o->lists[0].elements, list.data(), list.size() * sizeof(vector_element));
  o->lists[0].count = static_cast<int>(list.size());
  return o;
}

long integer_sqrt(long v) {
  long r = 0;
  while ((r + 1) * (r + 1) <= v) ++r;
  return r;
}

TEST(VecEditIconEntries, VectorEntryCarriesTheObject) {
  struct Case {
    const char* what;
    std::vector<vector_element> list;
  };
  std::vector<vector_element> large;
  // An image of more than 1,000,000 bytes goes whole.
  for (int i = 0; i < 90000; ++i) large.push_back(el(i % 2 ? kLine : kPos, i, -i));
  const Case cases[] = {{"small", {el(kPos, 10, -10), el(kRect, 50, -50, 3)}}, {"large", large}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vector_object* o = object_of(c.list);
    const long n = vecedit_save(nullptr, o, 0);
    ASSERT_GT(n, 0);
    std::string image(static_cast<size_t>(n), '\0');
    ASSERT_EQ(vecedit_save(image.data(), o, QE_VO_SAVE_MEMORY), n);
    // A PNG entry before it, as the export writes them.
    const Bytes pic = bmp(32, 32, 32, blocky);
    std::vector<qe_icon_entry> entries(2);
    Bytes data;
    const uint32_t first = 6 + 2 * 16;
    const long png = vecedit_icon_entry(data, &entries[0], pic.data(), static_cast<long>(pic.size()), first);
    ASSERT_GT(png, 0);
    const long got = vecedit_vector_icon_entry(data, &entries[1], o, first + uint32_t(png));
    const long s = integer_sqrt(n / 4), line = qe_calculate_bytesperline((s + 2) / 8, 8);
    const long area = (line + 4 * (s + 2)) * (s + 1);
    ASSERT_EQ(got, area + 40);
    const qe_icon_entry& e = entries[1];
    EXPECT_EQ(e.width, uint8_t(s + 2));
    EXPECT_EQ(e.height, uint8_t(s + 1));
    EXPECT_EQ(e.color_count, 0);
    EXPECT_EQ(e.planes, 1);
    EXPECT_EQ(e.bit_count, 32);
    EXPECT_EQ(e.data_size, uint32_t(area + 40));
    EXPECT_EQ(e.data_offset, first + uint32_t(png));
    const uint8_t* d = data.data() + png;
    EXPECT_EQ(get(d, 4), 40u);
    EXPECT_EQ(get(d + 4, 4), uint32_t(s + 2));
    EXPECT_EQ(get(d + 8, 4), uint32_t(2 * (s + 1)));
    EXPECT_EQ(get(d + 12, 2), 1u);
    EXPECT_EQ(get(d + 14, 2), 32u);
    EXPECT_EQ(std::string(d + 40, d + 40 + n), image);
    EXPECT_EQ(Bytes(d + 40 + n, d + got), Bytes(size_t(area - n), 0));

    const Bytes file = icon_file_bytes(entries, data);
    ASSERT_EQ(file.size(), first + data.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 6), (Bytes{0, 0, 1, 0, 2, 0}));
    EXPECT_EQ(vecedit_icon_sizes(file.data(), static_cast<long>(file.size())), e.width > e.height ? 0x204 : 0x004);
    vector_object* back = qe_vector_object_structur_get(file.data(), static_cast<long>(file.size()));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->lists[0].count, static_cast<int>(c.list.size()));
    EXPECT_EQ(std::memcmp(back->lists[0].elements, c.list.data(), c.list.size() * sizeof(vector_element)), 0);
    qe_vector_object_free(back);
    qe_vector_object_free(o);
  }
}

}  // namespace
