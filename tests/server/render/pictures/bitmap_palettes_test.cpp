// Picture colour tables on the 8-bit memory display: the palette entries a
// mapping takes and gives back, the stand-in colour, and colours added to a
// picture for editing.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <vector>

#include "server/objects/object.h"
#include "server/render/pictures/bitmap_files.h"
#include "server/render/pictures/bitmap_palettes.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "tests/server/render/pictures/bmp_fixture.h"

namespace qe {
namespace {

using test::bmp8;
using test::heap_copy;
using test::Rgb3;

// Colours no fixed entry shows.
const std::vector<Rgb3> kOdd = {{10, 120, 230}, {200, 30, 77}};

class BitmapPalettes : public ::testing::Test {
 protected:
  void open(const char* vga) {
    server_palette() = ServerPalette{};
    const char* argv[] = {"Sarvint9", "-ram", vga};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
  }
  void SetUp() override { open("-vga=640x480x8"); }
  void TearDown() override {
    for (image_rec& r : records_) {
      mem_free(r.pixels);
      mem_free(r.color_map);
      mem_free(r.palette_holds);
    }
    map_substitute = -1;
    mapping_busy = false;
    close_display();
  }
  // A record showing an 8-bit picture of these colours and pixels.
  image_rec& record(const std::vector<Rgb3>& colours, const std::vector<uint8_t>& pixels, int slots = 256,
                    uint32_t used = 0) {
    records_.emplace_back();
    records_.back().pixels = heap_copy(bmp8(int(pixels.size()), 1, colours, pixels, slots, used));
    return records_.back();
  }
  static std::array<uint8_t, 256> counts() { return server_palette().use_counts; }
  std::deque<image_rec> records_;  // references stay valid as it grows
};

TEST_F(BitmapPalettes, TwoMappingsHoldTwiceAndTwoReleasesGiveBack) {
  const auto before = counts();
  image_rec& a = record(kOdd, {0, 1});
  image_rec& b = record(kOdd, {0, 1});
  ASSERT_EQ(map_bitmap_palette(a.pixels, &a, 0), 1);
  ASSERT_EQ(map_bitmap_palette(a.pixels, &b, 0), 1);
  ASSERT_NE(a.color_map, nullptr);
  const uint8_t first = a.color_map[0], second = a.color_map[1];
  EXPECT_GE(first, kFixedColors);
  EXPECT_GE(second, kFixedColors);
  EXPECT_EQ(b.color_map[0], first);
  EXPECT_EQ(counts()[first], before[first] + 2);
  EXPECT_EQ(counts()[second], before[second] + 2);
  EXPECT_EQ(a.palette_holds[first], 1);
  release_bitmap_palette(a.pixels, a.color_map, a.palette_holds);
  EXPECT_EQ(counts()[first], before[first] + 1);
  // Without a holds table the entries are found again through the mapping.
  release_bitmap_palette(a.pixels, b.color_map, nullptr);
  EXPECT_EQ(counts(), before);
}

TEST_F(BitmapPalettes, ColoursSharingAnEntryHoldItOnce) {
  const auto before = counts();
  image_rec& a = record({{10, 120, 230}, {11, 121, 231}, {10, 120, 230}}, {0, 1, 2});
  ASSERT_EQ(map_bitmap_palette(a.pixels, &a, 0), 1);
  const uint8_t e = a.color_map[0];
  EXPECT_EQ(a.color_map[1], e);
  EXPECT_EQ(a.color_map[2], e);
  EXPECT_EQ(counts()[e], before[e] + 1);
  EXPECT_EQ(a.palette_holds[e], 3);
  release_bitmap_palette(a.pixels, a.color_map, a.palette_holds);
  EXPECT_EQ(counts(), before);
}

TEST_F(BitmapPalettes, DiscardingARecordsMappingGivesItsEntriesBack) {
  const auto before = counts();
  image_rec& a = record(kOdd, {0, 1});
  ASSERT_EQ(map_bitmap_palette(a.pixels, &a, 0), 1);
  a.flags |= kImagePaletteHeld;
  EXPECT_NE(counts(), before);
  free_bitmap_pixels(&a, a.pixels);
  EXPECT_EQ(counts(), before);
  EXPECT_EQ(a.color_map, nullptr);
  EXPECT_EQ(a.palette_holds, nullptr);
  EXPECT_EQ(a.flags & kImagePaletteHeld, 0);
}

TEST_F(BitmapPalettes, TheStandInColourAlwaysGetsItsIndex) {
  set_palette_entry(20, 254, 254, 254);  // an exact entry that would otherwise win
  image_rec& a = record({{254, 254, 254}, {253, 254, 254}}, {0, 1});
  map_substitute = 77;
  ASSERT_EQ(map_bitmap_palette(a.pixels, &a, 0), 1);
  EXPECT_EQ(a.color_map[0], 77);
  EXPECT_NE(a.color_map[1], 77);
}

TEST_F(BitmapPalettes, PureBlackNeverCountsWhenHoldsAreWorkedOut) {
  ServerPalette& p = server_palette();
  p.allocation_mode = true;
  const int32_t black = alloc_palette_entry(0, 0, 0);
  const int32_t blue = alloc_palette_entry(10, 120, 230);
  p.allocation_mode = false;
  ASSERT_GE(black, kFixedColors);
  ASSERT_GE(blue, kFixedColors);
  ++p.use_counts[blue];
  image_rec& a = record({{0, 0, 0}, {10, 120, 230}}, {0, 1});
  release_bitmap_palette(a.pixels, nullptr, nullptr);
  EXPECT_EQ(p.use_counts[black], 1);
  EXPECT_EQ(p.use_counts[blue], 1);
}

TEST_F(BitmapPalettes, APictureWithoutRecordIsRewritten) {
  image_rec& a = record(kOdd, {1, 0, 1});
  ASSERT_EQ(map_bitmap_palette(a.pixels, nullptr, 0), 1);
  BmpLayout l{};
  ASSERT_TRUE(read_bmp_layout(a.pixels, -1, &l));
  const ServerPalette& p = server_palette();
  const uint8_t* pixels = a.pixels + l.pixel_offset;
  for (int x = 0; x < 3; ++x) {
    const Rgb3 want = kOdd[x == 1 ? 0 : 1];
    ASSERT_GE(pixels[x], kFixedColors);
    EXPECT_EQ(p.entries[pixels[x]][2], want.r) << x;
    // The table shows the held entry where the pixel now points.
    EXPECT_EQ(a.pixels[54 + 4 * pixels[x] + 2], want.r) << x;
  }
  EXPECT_GT(l.info.colors_used, pixels[0]);
  EXPECT_EQ(a.pixels[54], 0);  // entry 0 is not held: black
}

TEST_F(BitmapPalettes, MappingsThatMayNotRunAnswerZero) {
  image_rec& a = record(kOdd, {0, 1});
  image_rec& short_table = record(kOdd, {0, 1}, 4);
  const auto before = counts();
  mapping_busy = true;  // a mapping runs already
  EXPECT_EQ(map_bitmap_palette(a.pixels, &a, 1), 0);
  mapping_busy = false;
  // Without a record the pixels would be rewritten through a full table.
  EXPECT_EQ(map_bitmap_palette(short_table.pixels, nullptr, 0), 0);
  EXPECT_EQ(map_bitmap_palette(short_table.pixels, &short_table, 0), 1);
  EXPECT_EQ(map_bitmap_palette(nullptr, nullptr, 0), 0);
  release_bitmap_palette(nullptr, short_table.color_map, short_table.palette_holds);
  EXPECT_EQ(counts(), before);
  EXPECT_EQ(a.color_map, nullptr);
}

TEST_F(BitmapPalettes, TrueColourDisplaysMapOnlyInMode255) {
  close_display();
  open("-vga=640x480");
  image_rec& a = record(kOdd, {0, 1});
  EXPECT_EQ(map_bitmap_palette(a.pixels, &a, 0), 0);
  EXPECT_EQ(map_bitmap_palette(a.pixels, &a, 1), 0);
  EXPECT_EQ(a.color_map, nullptr);
  EXPECT_EQ(map_bitmap_palette(a.pixels, &a, 255), 1);
  EXPECT_NE(a.color_map, nullptr);
  // Entries are recomputed only on the 8-bit display.
  const auto before = counts();
  release_bitmap_palette(a.pixels, nullptr, nullptr);
  EXPECT_EQ(counts(), before);
}

TEST_F(BitmapPalettes, ColourIndicesInsideAPicture) {
  const std::vector<Rgb3> colours = {{255, 0, 0}, {0, 0, 255}};  // entries 9 and 12
  struct Case {
    const char* what;
    std::vector<uint8_t> pixels;
    int slots;
    uint32_t used;
    int32_t colour;
    int32_t slot;         // the answer
    uint32_t used_after;  // colours-used count afterwards
  } cases[] = {
      {"in the table", {0, 1}, 256, 2, 9, 0, 2},
      {"packed colour in the table", {0, 1}, 256, 2, int32_t(0x0000ff00), 1, 2},
      {"first slot no pixel uses", {0, 1, 3}, 256, 4, 14, 2, 4},
      {"the count grows to the new slot", {0, 1}, 256, 2, 14, 2, 3},
      {"a count of 0 stays the whole table", {0, 1}, 256, 0, 14, 2, 0},
      {"no free slot inside a short table", {0, 1, 2, 3}, 4, 4, 14, 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    image_rec& r = record(colours, c.pixels, c.slots, c.used);
    EXPECT_EQ(bitmap_color_index(&r, c.colour), c.slot);
    BmpLayout l{};
    ASSERT_TRUE(read_bmp_layout(r.pixels, -1, &l));
    EXPECT_EQ(l.info.colors_used, c.used_after);
    if (c.slot == 2) {
      uint32_t slot = 0;
      std::memcpy(&slot, r.pixels + 54 + 8, 4);
      EXPECT_EQ(slot, palette_entry(14) & 0xffffffu);  // reserved byte 0
    }
  }
}

TEST_F(BitmapPalettes, ColourIndicesLeaveOtherPicturesAlone) {
  image_rec& shared = record(kOdd, {0, 1});
  shared.flags |= kImageSharedModule;
  const std::vector<uint8_t> before(shared.pixels, shared.pixels + 60);
  EXPECT_EQ(bitmap_color_index(&shared, 14), 14);
  EXPECT_EQ(bitmap_color_index(&shared, int32_t(0x11223300)), int32_t(0x11223300));
  EXPECT_EQ(std::vector<uint8_t>(shared.pixels, shared.pixels + 60), before);
  EXPECT_EQ(bitmap_color_index(nullptr, 14), 14);
  records_.emplace_back();
  records_.back().pixels = heap_copy(test::bmp24(1, 1, {{1, 2, 3}}));
  EXPECT_EQ(bitmap_color_index(&records_.back(), 14), 14);
}

}  // namespace
}  // namespace qe
