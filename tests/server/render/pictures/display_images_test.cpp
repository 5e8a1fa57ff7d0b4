// Display images: the per-window cache (sizes as separate entries, the oldest
// dropped, dropping a source, the flags that bypass it), the cut of small
// icons, vector objects reduced from their render size, and the effects.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>
#include <cstring>
#include <vector>

#include "server/core/memory.h"
#include "server/core/standin_recording.h"
#include "server/objects/lookup.h"
#include "server/render/pictures/display_images.h"
#include "server/render/pictures/icon_convert.h"
#include "server/vector/figure_render.h"
#include "server/render/server_palette.h"
#include "tests/server/render/pictures/picture_fixtures.h"
#include "library/images/bitmap.h"  // after the server headers (a pool kind macro)

namespace qe::test {
namespace {

class DisplayImages : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_server_palette(32);
    for (int i = 0; i < 16; ++i) icon_color_map()[size_t(i)] = uint8_t(i);
  }
  void TearDown() override {
    for (int f : {kFlagNoCacheLookup, kFlagCacheHitDrops, kFlagNoCacheStore, kFlagSmoothIcons,
                  kFlagAlternativeColors, kFlagDisabledByBackground})
      clear_state_flag(f);
    icon_mono_color = -1;
    for (int i = 0; i < 16; ++i) icon_color_map()[size_t(i)] = uint8_t(i);
    standin_recording() = false;
    vector_object_observer = nullptr;
  }
  static std::array<int32_t, 2> size_of(const uint8_t* bmp) {
    qe_bitmap_fileheader fh;
    qe_bitmap_infoheader ih;
    EXPECT_GE(qe_read_bitmap_structur(reinterpret_cast<intptr_t>(bmp), &fh, &ih), 0);
    return {ih.width, ih.height};
  }
  PictureWindow window;
  const std::vector<uint8_t> icon = icon_fixture([](int32_t x, int32_t y) { return (x / 4 + y / 4) % 16; });
};

TEST_F(DisplayImages, EachWantedSizeIsOneEntryAndDroppingTheSourceRemovesAll) {
  for (int32_t wanted : {16, 32, 16, 32}) {
    long size = 0;
    uint8_t* bmp = get_display_bitmap(icon.data(), int32_t(icon.size()), wanted, &size);
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(size_of(bmp), (std::array<int32_t, 2>{wanted, wanted}));
    EXPECT_EQ(size, 54 + wanted * wanted * 4);
    mem_free(bmp);
  }
  ASSERT_EQ(window.window().image_cache_count, 2);
  // A hit hands out its own copy: freeing it leaves the entry intact.
  uint8_t* again = get_display_bitmap(icon.data(), int32_t(icon.size()), 32);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, window.window().image_cache[1].result);
  EXPECT_EQ(std::memcmp(again, window.window().image_cache[1].result, 54 + 4096), 0);
  mem_free(again);
  drop_image_cache_entry(icon.data());
  EXPECT_EQ(window.window().image_cache_count, 0);
  EXPECT_EQ(window.window().image_cache, nullptr);
}

TEST_F(DisplayImages, TheTwentyFirstConversionDropsTheFirst) {
  std::vector<std::vector<uint8_t>> icons(21, icon);
  for (auto& i : icons) mem_free(get_display_bitmap(i.data(), int32_t(i.size()), 32));
  window_rec& w = window.window();
  ASSERT_EQ(w.image_cache_count, kImageCacheSize);
  EXPECT_EQ(w.image_cache[0].source, icons[1].data());
  EXPECT_EQ(w.image_cache[19].source, icons[20].data());
}

TEST_F(DisplayImages, FlagsBypassTheCache) {
  struct Case {
    const char* name;
    int flag;
    int32_t entries_after_two;
  } cases[] = {
      {"no lookup: converted and stored again", kFlagNoCacheLookup, 2},
      {"a hit drops and converts anew", kFlagCacheHitDrops, 1},
      {"nothing stored", kFlagNoCacheStore, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_state_flag(c.flag);
    for (int k = 0; k < 2; ++k) mem_free(get_display_bitmap(icon.data(), int32_t(icon.size()), 32));
    EXPECT_EQ(window.window().image_cache_count, c.entries_after_two);
    clear_state_flag(c.flag);
    drop_image_cache_entry(icon.data());
  }
}

TEST_F(DisplayImages, SmallOpaqueAreaIsCutOutInsteadOfScaled) {
  // Opaque 12 x 12 at (10, 4): the 16 x 16 block from (8, 2) of the 32 x 32 picture.
  const std::vector<uint8_t> small = icon_fixture([](int32_t x, int32_t y) { return (x + 3 * y) % 16; }, 10, 4, 12, 12);
  uint8_t* whole = get_display_bitmap(small.data(), int32_t(small.size()), 32);
  uint8_t* cut = get_display_bitmap(small.data(), int32_t(small.size()), 16);
  ASSERT_NE(whole, nullptr);
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(size_of(cut), (std::array<int32_t, 2>{16, 16}));
  for (int32_t y = 0; y < 16; ++y)
    EXPECT_EQ(std::memcmp(cut + 54 + y * 64, whole + 54 + (y + 2) * 128 + 8 * 4, 64), 0) << "row " << y;
  mem_free(whole);
  mem_free(cut);
  // An opaque area larger than 16 is scaled: not a cut of any block.
  uint8_t* scaled = get_display_bitmap(icon.data(), int32_t(icon.size()), 16);
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(size_of(scaled), (std::array<int32_t, 2>{16, 16}));
  mem_free(scaled);
}

TEST_F(DisplayImages, SmoothIconModeMakes32Into16) {
  set_state_flag(kFlagSmoothIcons);
  uint8_t* bmp = get_display_bitmap(icon.data(), int32_t(icon.size()), 32);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(size_of(bmp), (std::array<int32_t, 2>{16, 16}));
  EXPECT_EQ(window.window().image_cache[0].wanted, 16);
  mem_free(bmp);
}

TEST_F(DisplayImages, VectorObjectRendersLargerAndIsReduced) {
  // One filled rectangle over the whole object (a box ends at its far corner).
  const std::vector<uint8_t> vo = vector_fixture(
      100, 100, {vector_element{QE_GPOS, 0, 0, 0, 0, 0}, vector_element{QE_GFRECT, 0, 0, 0, 99, 99}});
  ASSERT_FALSE(vo.empty());
  std::set<std::pair<int32_t, int32_t>> surfaces;
  vector_object_observer = [&](const VectorObjectCall& c) {
    if (c.d) surfaces.insert({c.d->width, c.d->height});
  };
  long size = 0;
  uint8_t* bmp = get_display_bitmap(vo.data(), int32_t(vo.size()), 16, &size);
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(surfaces, (std::set<std::pair<int32_t, int32_t>>{{64, 64}}));
  EXPECT_EQ(size, 54 + 16 * 16 * 4);
  // A BMP file header in place of the icon directory.
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[10], 54);
  EXPECT_EQ(size_of(bmp), (std::array<int32_t, 2>{16, 16}));
  // The rectangle's colour everywhere, opaque, through the smooth reduction (each pass loses at most 1).
  EXPECT_NEAR(bmp[54 + 3], 255, 2);
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 4; ++c) ASSERT_NEAR(bmp[54 + i * 4 + c], bmp[54 + c], 2) << i;
  mem_free(bmp);
}

TEST_F(DisplayImages, EffectsOnAFixture) {
  set_palette_entry(200, 180, 180, 180);
  struct Case {
    const char* name;
    const uint8_t* table;
    int32_t background;  // -1: lightening by the background off
    std::array<uint8_t, 3> in, want;  // blue, green, red
  } cases[] = {
      {"grey", grey_colors, -1, {30, 60, 120}, {70, 70, 70}},
      {"light", light_colors, -1, {0, 100, 255}, {183, 211, 255}},  // c + 36 (255 - c) / 50
      {"pale", pale_colors, -1, {0, 100, 255}, {127, 177, 255}},    // c + (255 - c) / 2
      {"disabled", disabled_colors, -1, {30, 60, 120}, {162, 162, 162}},
      {"disabled on a light grey", disabled_colors, 200, {30, 60, 120}, {139, 139, 139}},  // k 3
      {"disabled on black", disabled_colors, 0, {30, 60, 120}, {208, 208, 208}},          // k 6
      {"disabled on no palette colour", disabled_colors, 254, {30, 60, 120}, {93, 93, 93}},  // k 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_flag(kFlagDisabledByBackground, c.background >= 0 ? 1 : 0);
    drawing_state().background_colour = c.background;
    uint8_t bmp[58] = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32};
    std::memcpy(bmp + 54, c.in.data(), 3);
    bmp[57] = 255;
    apply_image_effect(bmp, c.table);
    EXPECT_EQ((std::array<uint8_t, 3>{bmp[54], bmp[55], bmp[56]}), c.want);
    EXPECT_EQ(bmp[57], 255);
  }
}

TEST_F(DisplayImages, OneColourEffects) {
  // Two opaque pixels (black, white) and a clear one.
  uint8_t bmp[66] = {'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32};
  const uint8_t pixels[12] = {0, 0, 0, 255, 255, 255, 255, 255, 5, 6, 7, 0};
  std::memcpy(bmp + 54, pixels, 12);
  icon_color_map()[0] = 15, icon_color_map()[15] = 0;
  apply_image_effect(bmp, icon_color_map().data());
  EXPECT_EQ((std::vector<uint8_t>(bmp + 54, bmp + 66)),
            (std::vector<uint8_t>{255, 255, 255, 255, 0, 0, 0, 255, 5, 6, 7, 0}));
  icon_mono_color = 4;
  apply_image_effect(bmp, icon_color_map().data());
  const uint32_t e = palette_entry(4);
  const std::vector<uint8_t> four = {uint8_t(e), uint8_t(e >> 8), uint8_t(e >> 16), 255};
  EXPECT_EQ(std::vector<uint8_t>(bmp + 54, bmp + 58), four);
  EXPECT_EQ(std::vector<uint8_t>(bmp + 58, bmp + 62), four);
  EXPECT_EQ((std::vector<uint8_t>(bmp + 62, bmp + 66)), (std::vector<uint8_t>{5, 6, 7, 0}));
}

TEST_F(DisplayImages, TheIconColoursChooseTheEffectOfHitsToo) {
  uint8_t* plain = get_display_bitmap(icon.data(), int32_t(icon.size()), 32);
  ASSERT_NE(plain, nullptr);
  std::memcpy(icon_color_map().data(), pale_colors, 16);
  for (int k = 0; k < 2; ++k) {
    uint8_t* pale = get_display_bitmap(icon.data(), int32_t(icon.size()), 32);
    ASSERT_NE(pale, nullptr);
    std::vector<uint8_t> want(plain, plain + 54 + 4096);
    apply_image_effect(want.data(), pale_colors);
    EXPECT_EQ(std::vector<uint8_t>(pale, pale + want.size()), want);
    mem_free(pale);
  }
  EXPECT_EQ(window.window().image_cache_count, 1);
  mem_free(plain);
}

TEST_F(DisplayImages, BadInputGivesNullAndStoresNothing) {
  const std::vector<uint8_t> bmp_file = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 1};
  std::vector<uint8_t> no_images = icon;
  no_images[4] = 0;
  std::vector<uint8_t> entry_past_end = icon;
  put_le32(entry_past_end.data() + 6 + 12, 5000);
  struct Case {
    const char* name;
    const uint8_t* data;
    int32_t size, wanted;
  } cases[] = {
      {"null", nullptr, 766, 16},
      {"too short to tell", icon.data(), 18, 16},
      {"a BMP is no display image", bmp_file.data(), int32_t(bmp_file.size()), 16},
      {"no images in the icon file", no_images.data(), int32_t(no_images.size()), 16},
      {"image beyond the file", entry_past_end.data(), int32_t(entry_past_end.size()), 16},
      {"wanted size 0", icon.data(), 766, 0},
      {"vector data the reader refuses", reinterpret_cast<const uint8_t*>("\x02\0\0\0\x34\0\0\0garbage-garbage-garbage"), 31, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    long size = 7;
    EXPECT_EQ(get_display_bitmap(c.data, c.size, c.wanted, &size), nullptr);
    EXPECT_EQ(size, 0);
  }
  EXPECT_EQ(window.window().image_cache_count, 0);
}

}  // namespace
}  // namespace qe::test
