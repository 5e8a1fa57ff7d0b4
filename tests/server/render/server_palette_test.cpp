// The server palette: start-up contents, lookups, allocation and shades.
#include <gtest/gtest.h>

#include "server/core/command_table.h"
#include "server/core/design_colors.h"
#include "server/core/handlers.h"
#include "server/objects/lookup.h"
#include "server/objects/resources.h"
#include "server/objects/object_drawing.h"
#include "server/render/server_palette.h"

namespace qe {
namespace {

std::array<uint8_t, 3> rgb(int index) {
  const auto& e = server_palette().entries[index];
  return {e[2], e[1], e[0]};
}

class ServerPaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_palette() = ServerPalette{};
    reset_server_palette(32);
  }
};

TEST_F(ServerPaletteTest, StartUpGivesTheFixedColoursInOrder) {
  for (int i = 0; i < kFixedColors; ++i) {
    EXPECT_EQ(rgb(i), fixed_color(i)) << i;
    EXPECT_EQ(server_palette().use_counts[i], i == 79 ? 2 : 1) << i;  // white shared once more
    EXPECT_EQ(server_palette().entries[i][3], 255);
  }
  EXPECT_EQ(server_palette().use_counts[kFixedColors], 0);
  EXPECT_EQ(server_palette().default_background, 35);
  EXPECT_EQ(server_palette().white_index, 79);
  EXPECT_FALSE(test_state_flag(154));
}

TEST_F(ServerPaletteTest, ColoursOfATaskGoBackWhenTheTaskGoes) {
  Call call;
  call.task = 5;
  call.arg[0] = 10, call.arg[1] = 20, call.arg[2] = 30;
  const int32_t first = handlers::alloc_color(call);
  const int32_t second = handlers::alloc_color(call);
  ASSERT_GE(first, kFixedColors);
  ASSERT_GE(second, kFixedColors);
  ASSERT_NE(first, second);
  call.task = 6;
  const int32_t other = handlers::alloc_color(call);
  ASSERT_GE(other, kFixedColors);

  release_task_resources(5);
  EXPECT_EQ(server_palette().use_counts[size_t(first)], 0);
  EXPECT_EQ(server_palette().use_counts[size_t(second)], 0);
  EXPECT_EQ(server_palette().use_counts[size_t(other)], 1);  // another task's stays
  // Nothing is held any more: freeing fails, and going again changes nothing.
  call.task = 5;
  call.arg[0] = first;
  EXPECT_LT(handlers::free_color(call), 0);
  release_task_resources(5);
  EXPECT_EQ(server_palette().use_counts[size_t(other)], 1);
}

TEST_F(ServerPaletteTest, ChangedTaskColoursRedrawBoxesAndObjectsAboveTheFixedSixteen) {
  struct Obj {
    int16_t type;
    uint8_t color;
    bool redrawn;
  };
  const Obj objects[] = {
      {QE_FIRSTOBJECT, 0, false}, {QE_G_BOX, 0, true},    {QE_P_BOX, 16, true},
      {QE_P_BOX, 15, false},        {QE_P_BOX, 200, false},  // a negative byte: not above 15
  };
  std::vector<obj_rec> tree(std::size(objects) + 1);
  for (size_t i = 0; i < std::size(objects); ++i) {
    tree[i].typ = objects[i].type;
    tree[i].color = objects[i].color;
  }
  tree.back().typ = QE_END_OF_TREE;
  int expected = 0;
  for (const Obj& o : objects) expected += o.redrawn;

  auto& stack = window_stack();
  stack.clear();
  window_rec mine, minimised, other;
  mine.task = minimised.task = 5;
  other.task = 6;
  mine.tree = minimised.tree = other.tree = tree.data();
  minimised.focus_state = 2;
  stack = {mine, minimised, other};
  obj_draws_asked = 0;
  redraw_task_colors(5);
  EXPECT_EQ(obj_draws_asked, expected);
  stack.clear();
}

TEST_F(ServerPaletteTest, DesignPairsAndLabelValueComeFirst) {
  DesignState& design = design_state();
  const DesignState saved = design;
  const int32_t packed = int32_t(0x80402000u), other = int32_t(0x40804000u);
  int32_t computed_light = 0, computed_dark = 0;
  shade_colors(packed, &computed_light, &computed_dark);

  struct Case {
    DesignShadePair pair;
    int32_t light, dark;
  };
  const Case cases[] = {
      {{packed, 79, 80, false}, 79, 80},
      {{packed, 79, -1, false}, 79, -1},
      {{packed, 79, -1, true}, computed_light, computed_dark},  // incomplete: looked up as usual
      {{other, 79, 80, false}, computed_light, computed_dark},   // another colour's pair
  };
  for (const Case& c : cases) {
    design.shade_pairs[1] = c.pair;
    int32_t light = 0, dark = 0;
    shade_colors(packed, &light, &dark);
    EXPECT_EQ(light, c.light) << c.pair.light << " " << c.pair.needs_both;
    EXPECT_EQ(dark, c.dark);
  }
  // Palette indices keep their table shades whatever the design says.
  design.shade_pairs[1] = {9, 1, 2, false};
  int32_t light = 0, dark = 0;
  shade_colors(9, &light, &dark);
  EXPECT_EQ(light, 49);
  EXPECT_EQ(dark, 81);

  design.label_color = 8;
  design.label_value = 3;
  EXPECT_EQ(label_color_for(8), 3);
  design.label_value = -1;
  EXPECT_NE(label_color_for(8), 3);
  design = saved;
}

TEST_F(ServerPaletteTest, ShadeRowsOfTheFixedColours) {
  const ServerPalette& p = server_palette();
  struct Row {
    int index, light, dark, dim;
  } rows[] = {{0, 62, 61, 33}, {9, 49, 81, 81}, {15, 32, 8, 34}, {35, 77, 78, 255},
              {124, 15, 123, 123}, {125, 16, 0, 55}, {149, 116, 0, 117}};
  for (const Row& r : rows) {
    EXPECT_EQ(p.shade_light[r.index], r.light) << r.index;
    EXPECT_EQ(p.shade_dark[r.index], r.dark) << r.index;
    EXPECT_EQ(p.shade_dim[r.index], r.dim) << r.index;
  }
}

TEST_F(ServerPaletteTest, RgbLookupsGoThroughTheCache) {
  EXPECT_EQ(rgb_to_index(210, 208, 200), 35);
  EXPECT_EQ(rgb_to_index(255, 255, 255), 15);  // 15 precedes 79
  EXPECT_EQ(rgb_to_index(1, 2, 3), 0);          // same bucket as black
  EXPECT_EQ(rgb_to_index(250, 1, 1), 9);
}

TEST_F(ServerPaletteTest, FlagBitOneNeverAnswersTheReservedGreys) {
  for (int i = 0; i < kFixedColors; ++i) {
    const auto c = fixed_color(i);
    const int32_t got = find_palette_rgb(c[0], c[1], c[2], 2);
    EXPECT_TRUE(got != 35 && (got < 77 || got > 80)) << i << " -> " << got;
  }
  EXPECT_EQ(find_palette_rgb(210, 208, 200, 0), 35);
}

TEST_F(ServerPaletteTest, AllocationSharesNearColoursAndFreesOnlyAllocatedEntries) {
  const int32_t a = alloc_palette_entry(201, 99, 50);
  EXPECT_EQ(a, kFixedColors);
  EXPECT_EQ(alloc_palette_entry(200, 100, 50), a);  // within 1: shared
  EXPECT_EQ(server_palette().use_counts[a], 2);
  EXPECT_EQ(free_palette_entry(a), a);
  EXPECT_EQ(free_palette_entry(a), a);
  EXPECT_EQ(server_palette().use_counts[a], 0);
  EXPECT_EQ(server_palette().index_map[a], 0);

  const auto before = server_palette();
  EXPECT_EQ(free_palette_entry(100), 100);
  EXPECT_EQ(server_palette().use_counts, before.use_counts);
  EXPECT_EQ(server_palette().entries, before.entries);
  EXPECT_EQ(free_palette_entry(15), -1);
  EXPECT_EQ(free_palette_entry(256), -1);
}

TEST_F(ServerPaletteTest, FullPaletteRefusesAndChangesNothing) {
  for (int i = kFixedColors; i < 256; ++i) ASSERT_EQ(alloc_palette_entry(2 * (i - kFixedColors), 5, 9), i);
  const auto before = server_palette();
  EXPECT_EQ(alloc_palette_entry(1, 222, 3), -1);
  EXPECT_EQ(server_palette().use_counts, before.use_counts);
  EXPECT_EQ(server_palette().entries, before.entries);
}

TEST_F(ServerPaletteTest, AllocatedEntriesGetTheirShades) {
  const int32_t a = alloc_palette_entry(200, 40, 40);
  const ServerPalette& p = server_palette();
  EXPECT_EQ(p.shade_dark[a], find_palette_rgb(150, 30, 30, 0));
  EXPECT_EQ(p.shade_light[a], find_palette_rgb(200 + 41, 40 + 161, 40 + 161, 0));
  EXPECT_EQ(p.shade_dim[a], find_palette_rgb(175, 35, 35, 0));
}

TEST_F(ServerPaletteTest, PackedRedWithTheTopBitSetIsAColourNotMinusOne) {
  const int32_t red = int32_t(0xFF000000u);
  ASSERT_LT(red, -2);
  EXPECT_EQ(palette_entry(red) & 0xffffff, 0xff0000u);
  int32_t light = -5, dark = -5;
  shade_colors(red, &light, &dark);
  EXPECT_EQ(light, find_palette_rgb(255, 127, 127, 1));
  EXPECT_EQ(dark, find_palette_rgb(223, 0, 0, 1));
  shade_colors(7, &light, &dark);
  EXPECT_EQ(light, server_palette().shade_light[7]);
  shade_colors(254, &light, &dark);
  EXPECT_EQ(light, 254);
  EXPECT_EQ(dark, 254);
}

TEST_F(ServerPaletteTest, LighteningBlackLooksUpMidGrey) {
  const int32_t i = lighten_color(0, 0, 0);
  EXPECT_EQ(rgb(i), (std::array<uint8_t, 3>{183, 183, 183}));
  EXPECT_EQ(rgb(lighten_color(255, 255, 255)), (std::array<uint8_t, 3>{255, 255, 255}));
}

TEST_F(ServerPaletteTest, NearSearchKnowsGreysAndExclusions) {
  EXPECT_EQ(find_palette_near(191, 0, 0, 0, 256), 1);
  EXPECT_EQ(find_palette_near(192, 0, 0, 0, 256), 1);  // 192 taken as 191
  EXPECT_EQ(find_palette_near(129, 129, 129, 0, 256), -1);  // greys must match exactly
  EXPECT_EQ(find_palette_near(128, 128, 128, 0, 256), 7);
  uint8_t excluded[256] = {};
  excluded[1] = 1;
  server_palette().exclusion_list = excluded;
  EXPECT_EQ(find_palette_near(191, 0, 0, 0, 256), -1);
  server_palette().exclusion_list = nullptr;
}

TEST_F(ServerPaletteTest, ShadeRowsRepeatInsteadOfFallingIntoBlack) {
  uint8_t row[9] = {};
  EXPECT_EQ(make_shade_colors(15, row), 0);
  EXPECT_EQ(row[5], 15);
  EXPECT_EQ(row[6], 15);
  EXPECT_EQ(row[4], 8);
  EXPECT_EQ(row[3], server_palette().shade_dark[8]);
  // 1 darkens through 55, 16 and 125 into black, which is not its own dark shade.
  uint8_t red[9] = {};
  EXPECT_EQ(make_shade_colors(1, red), 1);
  EXPECT_EQ(red[4], 55);
  EXPECT_EQ(red[3], 16);
  EXPECT_EQ(red[2], 125);
  EXPECT_EQ(red[1], 125);
  uint8_t dark[9] = {};
  EXPECT_EQ(make_shade_colors(125, dark), 0);  // its own dark shade is black
  EXPECT_EQ(dark[4], 0);
}

TEST_F(ServerPaletteTest, FourBitDisplayHasSixteenColoursOnly) {
  server_palette() = ServerPalette{};
  reset_server_palette(4);
  EXPECT_EQ(server_palette().palette_size, 16);
  EXPECT_EQ(alloc_palette_entry(1, 2, 3), -1);
  EXPECT_EQ(rgb(16), (std::array<uint8_t, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace qe
