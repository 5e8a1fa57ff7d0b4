// The 8-bit display in memory: its system palette, logical palettes mapped
// into it, animation and colour matching.
#include <gtest/gtest.h>

#include <vector>

#include "platform/display.h"
#include "platform/event_loop.h"
#include "tests/platform/display_util.h"

namespace qe::platform {
namespace {

using test::RecordingSink;
using test::screen_pixel;

class DisplayPalette : public ::testing::Test {
 protected:
  void SetUp() override {
    MemoryConfig c;
    c.size = {640, 480};
    c.depth = 8;
    display_ = display_open_memory(c);
    ASSERT_TRUE(display_);
    ASSERT_TRUE(display_->set_system_palette_use(PaletteUse::Static));
    window_ = display_->create_window(Rect::from_xywh(0, 0, 100, 100), WindowKind::Normal);
    display_->show(window_, ShowCommand::Show);
  }
  // Fills a 10 × 10 box at (x, 0) of the window and presents it.
  Rgb draw_and_read(int32_t x, Color c) {
    display_->client_canvas(window_)->fill_rect(Rect::from_xywh(x, 0, 10, 10), c);
    display_->flush();
    return screen_pixel(*display_, x + 5, 5);
  }
  // Entry 0 PC_EXPLICIT to slot 1, entry 1 PC_RESERVED (200, 200, 200).
  PaletteId two_entry_palette() {
    const PaletteEntry e[] = {{1, 0, 0, kPcExplicit}, {200, 200, 200, kPcReserved}};
    const PaletteId p = display_->create_palette(e);
    display_->select_palette(window_, p);
    return p;
  }
  std::unique_ptr<Display> display_;
  WindowId window_ = kNoWindow;
};

TEST_F(DisplayPalette, StaticColoursSitAtBothEnds) {
  const auto pal = display_->system_palette();
  const Rgb expected[20] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                            {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                            {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                            {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                            {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
  for (int i = 0; i < 20; ++i) {
    const int slot = i < 10 ? i : 236 + i;
    EXPECT_EQ(pal[slot], expected[i]) << "slot " << slot;
  }
  const ScreenInfo s = display_->screen();
  EXPECT_EQ(s.depth, 8);
  EXPECT_TRUE(s.palette);
}

TEST_F(DisplayPalette, RealizedEntriesDrawTheirSlots) {
  two_entry_palette();
  EXPECT_EQ(display_->realize_palette(window_), 2);
  EXPECT_EQ(draw_and_read(0, display_->palette_color(window_, 0)), (Rgb{128, 0, 0}));
  EXPECT_EQ(draw_and_read(20, display_->palette_color(window_, 1)), (Rgb{200, 200, 200}));
}

TEST_F(DisplayPalette, AnimationChangesTheScreenWithoutRedraw) {
  const PaletteId p = two_entry_palette();
  display_->realize_palette(window_);
  draw_and_read(20, display_->palette_color(window_, 1));
  EventLoop loop(*display_);
  RecordingSink settle(display_.get());
  loop.wait(50, settle);

  const PaletteEntry to[] = {{1, 2, 3, kPcReserved}};
  ASSERT_TRUE(display_->animate_palette(p, 1, to));
  EXPECT_EQ(screen_pixel(*display_, 25, 5), (Rgb{1, 2, 3}));
  RecordingSink sink(display_.get());
  loop.wait(50, sink);
  EXPECT_EQ(sink.count(EventType::Paint), 0);
  EXPECT_EQ(sink.count(EventType::PaletteChanged, window_), 1);
}

TEST_F(DisplayPalette, AnimatingAnEntryWithoutReservedFlagLeavesTheSlot) {
  const PaletteEntry e[] = {{90, 90, 90, 0}};
  const PaletteId p = display_->create_palette(e);
  display_->select_palette(window_, p);
  display_->realize_palette(window_);
  draw_and_read(0, display_->palette_color(window_, 0));
  const PaletteEntry to[] = {{1, 2, 3, 0}};
  ASSERT_TRUE(display_->animate_palette(p, 0, to));
  EXPECT_EQ(screen_pixel(*display_, 5, 5), (Rgb{90, 90, 90}));
}

TEST_F(DisplayPalette, RgbColoursTakeTheNearestSlotInUse) {
  EXPECT_EQ(draw_and_read(0, Rgb{250, 0, 0}), (Rgb{255, 0, 0}));
  EXPECT_EQ(display_->nearest_color(Rgb{130, 1, 1}), (Rgb{128, 0, 0}));
  // A slot no palette holds any more is not a match.
  const PaletteEntry e[] = {{77, 77, 77, 0}};
  const PaletteId p = display_->create_palette(e);
  display_->select_palette(window_, p);
  display_->realize_palette(window_);
  EXPECT_EQ(display_->nearest_color(Rgb{77, 77, 78}), (Rgb{77, 77, 77}));
  display_->destroy_palette(p);
  EXPECT_NE(display_->nearest_color(Rgb{77, 77, 78}), (Rgb{77, 77, 77}));
}

TEST_F(DisplayPalette, EntryShowingAColourInUseSharesItsSlot) {
  const PaletteEntry e[] = {{0, 0, 128, 0}, {10, 20, 30, 0}};
  const PaletteId p = display_->create_palette(e);
  display_->select_palette(window_, p);
  EXPECT_EQ(display_->realize_palette(window_), 2);
  EXPECT_EQ(display_->palette_color(window_, 0).index, 4);  // the static (0, 0, 128)
  const int16_t fresh = display_->palette_color(window_, 1).index;
  EXPECT_GE(fresh, 10);
  EXPECT_LT(fresh, 246);
  EXPECT_EQ(display_->system_palette()[fresh], (Rgb{10, 20, 30}));
}

TEST_F(DisplayPalette, NewSlotsReportPaletteChangedWithTheCause) {
  const PaletteEntry e[] = {{10, 20, 30, 0}};
  const PaletteId p = display_->create_palette(e);
  display_->select_palette(window_, p);
  EventLoop loop(*display_);
  RecordingSink sink(display_.get());
  display_->realize_palette(window_);
  loop.wait(50, sink);
  EXPECT_EQ(sink.count(EventType::PaletteChanged, window_), 1);
  // Realizing it again changes nothing.
  RecordingSink again(display_.get());
  display_->realize_palette(window_);
  loop.wait(50, again);
  EXPECT_EQ(again.count(EventType::PaletteChanged), 0);
}

TEST_F(DisplayPalette, ReservedEntriesNeverShareASlot) {
  const PaletteEntry e[] = {{255, 0, 0, kPcReserved}};
  const PaletteId p = display_->create_palette(e);
  display_->select_palette(window_, p);
  display_->realize_palette(window_);
  EXPECT_NE(display_->palette_color(window_, 0).index, 249);
}

TEST_F(DisplayPalette, FullSystemPaletteStillMapsTheRest) {
  std::vector<PaletteEntry> many;
  for (int i = 0; i < 256; ++i) many.push_back({uint8_t(i), uint8_t(255 - i), 7, 0});
  const PaletteId p = display_->create_palette(many);
  ASSERT_NE(p, 0u);
  display_->select_palette(window_, p);
  const int mapped = display_->realize_palette(window_);
  EXPECT_EQ(mapped, 236);  // the free slots between the static ones
  EXPECT_EQ(draw_and_read(0, display_->palette_color(window_, 255)),
            display_->nearest_color(Rgb{255, 0, 7}));
}

TEST_F(DisplayPalette, NoStaticUseKeepsOnlyBlackAndWhite) {
  ASSERT_TRUE(display_->set_system_palette_use(PaletteUse::NoStatic));
  std::vector<PaletteEntry> many(254, PaletteEntry{});
  for (int i = 0; i < 254; ++i) many[i] = {uint8_t(i + 1), 3, 3, 0};
  display_->select_palette(window_, display_->create_palette(many));
  EXPECT_EQ(display_->realize_palette(window_), 254);
  EXPECT_EQ(display_->system_palette()[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(display_->system_palette()[255], (Rgb{255, 255, 255}));
}

TEST_F(DisplayPalette, BadPalettesAndIndicesAreRefusedOrFallBack) {
  std::vector<PaletteEntry> too_many(257);
  EXPECT_EQ(display_->create_palette(too_many), 0u);
  EXPECT_EQ(display_->create_palette({}), 0u);
  const PaletteId p = two_entry_palette();
  display_->realize_palette(window_);
  const PaletteEntry two[] = {{1, 1, 1, 0}, {2, 2, 2, 0}};
  EXPECT_FALSE(display_->animate_palette(p, 1, two));
  EXPECT_FALSE(display_->animate_palette(p, 2, std::span(two, 1)));
  EXPECT_FALSE(display_->animate_palette(p + 100, 0, std::span(two, 1)));
  // Beyond the realized entries: entry 0.
  EXPECT_EQ(draw_and_read(40, display_->palette_color(window_, 5)), (Rgb{128, 0, 0}));
  EXPECT_EQ(display_->realize_palette(window_ + 1), -1);
  EXPECT_FALSE(display_->select_palette(window_, p + 100));
  EXPECT_TRUE(display_->destroy_palette(p));
  EXPECT_FALSE(display_->destroy_palette(p));
  EXPECT_EQ(display_->realize_palette(window_), -1);  // none selected any more
}

TEST_F(DisplayPalette, WithoutALogicalPaletteIndicesNameTheDefaultColours) {
  EXPECT_EQ(draw_and_read(0, display_->palette_color(window_, 13)), (Rgb{255, 0, 0}));
  EXPECT_EQ(draw_and_read(20, display_->palette_color(window_, 1)), (Rgb{128, 0, 0}));
}

TEST(DisplayPaletteTrueColour, LogicalPalettesGiveTheirRgbAndRealizeNothing) {
  auto d = display_open_memory();
  const WindowId w = d->create_window(Rect::from_xywh(0, 0, 10, 10), WindowKind::Normal);
  const PaletteEntry e[] = {{10, 20, 30, 0}, {40, 50, 60, kPcReserved}};
  const PaletteId p = d->create_palette(e);
  d->select_palette(w, p);
  EXPECT_EQ(d->realize_palette(w), 0);
  EXPECT_EQ(d->palette_color(w, 1).rgb, (Rgb{40, 50, 60}));
  EXPECT_EQ(d->palette_color(w, 1).index, -1);
  EXPECT_EQ(d->palette_color(w, 9).rgb, (Rgb{10, 20, 30}));
  EXPECT_FALSE(d->set_system_palette_use(PaletteUse::NoStatic));
  EXPECT_FALSE(d->screen().palette);
}

}  // namespace
}  // namespace qe::platform
