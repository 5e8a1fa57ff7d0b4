// Counted drawing objects: the pen of the line state, colours on both kinds
// of display, and counters that balance over opening and closing.
#include <gtest/gtest.h>

#include <string>

#include "library/trace/debug_channel.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/draw_targets.h"
#include "server/win32/standin_win32.h"
#include "server/win32/windows.h"

namespace qe {
namespace {

using platform::Rect;
using platform::Rgb;

class GdiObjects : public ::testing::Test {
 protected:
  void open(const char* vga) {
    const char* argv[] = {"Sarvint9", "-ram", vga};
    ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
    window_ = OpenWindow(0, 0, 100, 100, 0, kModeNormal, nullptr, 0);
    ASSERT_EQ(select_window_dc(window_), 1);
  }
  void TearDown() override {
    if (screen_state().display) close_display();
  }
  // Draws a horizontal line through row 50 of the window with the current pen.
  Rgb line_pixel() {
    platform::Canvas* c = current_canvas();
    c->move_to({10, 50});
    c->line_to({90, 50});
    platform::Display& d = *screen_state().display;
    d.flush();
    const Rect client = *d.client_rect(window_);
    auto s = d.read_screen(Rect::from_xywh(client.left + 40, client.top + 50, 1, 1));
    return s->decode(s->pixel({0, 0}));
  }
  platform::WindowId window_ = 0;
};

TEST_F(GdiObjects, WideDashedLineIsASolidPenWithRoundCaps) {
  open("-vga=800x600");
  set_line_width(2);
  set_line_style(1);
  const platform::Pen* pen = pen_of(current_pen());
  ASSERT_TRUE(pen);
  EXPECT_EQ(pen->style, platform::PenStyle::Solid);
  EXPECT_EQ(pen->width, 2);
  EXPECT_EQ(pen->cap, platform::LineCap::Round);
  set_line_style(0x2000 | 1);
  EXPECT_EQ(pen_of(current_pen())->cap, platform::LineCap::Flat);
  set_line_width(1);
  EXPECT_EQ(pen_of(current_pen())->style, platform::PenStyle::Dash);
  EXPECT_EQ(pen_of(current_pen())->width, 1);
}

TEST_F(GdiObjects, WidthZeroIsANullPenThatDrawsNothing) {
  open("-vga=800x600");
  set_line_color(int32_t(0xFF000080u), -1);
  line_state().width = 0;
  select_pen();
  EXPECT_EQ(pen_of(current_pen())->style, platform::PenStyle::Null);
  EXPECT_EQ(line_pixel(), (Rgb{0, 0, 0}));
  EXPECT_EQ(set_line_width(0), 1);
  EXPECT_EQ(line_pixel(), (Rgb{255, 0, 0}));
}

class GdiColours : public GdiObjects, public ::testing::WithParamInterface<const char*> {};

TEST_P(GdiColours, PackedGreenWithMarkerDrawsGreen) {
  open(GetParam());
  set_line_color(0x00FF0080, -1);
  EXPECT_EQ(line_pixel(), (Rgb{0, 255, 0}));
  set_line_color(9, -1);  // a palette entry
  EXPECT_EQ(line_pixel(), (Rgb{255, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Depths, GdiColours, ::testing::Values("-vga=800x600", "-vga=800x600x8"),
                         [](const auto& info) { return info.index ? "Bits8" : "Bits32"; });

TEST_F(GdiObjects, CountersBalanceAndDeletedPensAreReportedOnChange) {
  ASSERT_TRUE(debug_channel_open_reader(nullptr));
  const GdiCounters before = gdi_counters();
  open("-vga=800x600");
  EXPECT_EQ(gdi_counters().brushes, before.brushes + 1);
  EXPECT_EQ(gdi_counters().pens, before.pens + 1);
  for (int i = 0; i < 10; ++i) {
    set_line_color(i, -1);
    set_line_width(1 + i % 3);
  }
  set_text_color(5, 3);
  EXPECT_EQ(gdi_counters().pens, before.pens + 1);
  const int32_t printed = gdi_counters().pens_printed;
  EXPECT_EQ(close_display(), 1);
  EXPECT_EQ(gdi_counters().brushes, before.brushes);
  EXPECT_EQ(gdi_counters().pens, before.pens);
  EXPECT_EQ(gdi_counters().fonts, before.fonts);
  debug_channel_drain();
  const DebugLineRing& lines = debug_channel_lines();
  int reported = 0;
  for (int i = 0; i < lines.count(); ++i)
    if (lines.line(i).rfind("DeletePen(0x", 0) == 0 && lines.line(i).find(", remaining=") != std::string::npos)
      ++reported;
  // Twenty pens replaced and one deleted at closing: reported when the count moved only.
  EXPECT_EQ(printed, before.pens + 1);
  EXPECT_EQ(reported, 2);
  debug_channel_close_reader();
}

TEST_F(GdiObjects, DrawModesAndPackedTriples) {
  open("-vga=800x600");
  set_line_color(int32_t(0xFF000080u), -1);
  EXPECT_EQ(line_pixel(), (Rgb{255, 0, 0}));
  set_draw_mode(1);
  EXPECT_EQ(line_pixel(), (Rgb{0, 0, 0}));  // XOR twice: gone
  set_draw_mode(0);
  EXPECT_EQ(pack_rgb(0x11, 0x22, 0x33), 0x331122);
  EXPECT_EQ(set_text_color(-1, 3), 0);
}

TEST_F(GdiObjects, DeletingStockOrUnknownObjectsChangesNoCounter) {
  open("-vga=800x600");
  const GdiCounters c = gdi_counters();
  EXPECT_EQ(DeleteBrush(kStockBrush), 0);
  EXPECT_EQ(DeleteFont(12345), 0);
  EXPECT_EQ(DeletePen(kStockPen), c.pens);
  EXPECT_EQ(gdi_counters().brushes, c.brushes);
  EXPECT_EQ(gdi_counters().fonts, c.fonts);
  EXPECT_EQ(select_object_checked(0, 999999), 0u);
}

// A window's record remembers what its own DC held before the server's first
// selection (the stock objects), never the objects another window had.
TEST_F(GdiObjects, ARecordRemembersItsOwnDcsStockObjects) {
  open("-vga=800x600");
  set_line_color(3, -1);
  fill_brush().color = 4;
  const GdiHandle brush = CreateBrush();
  const GdiHandle default_brush = SelectBrush(brush);
  const platform::WindowId second = OpenWindow(0, 0, 50, 50, 0, kModeNormal, nullptr, 0);
  ASSERT_EQ(select_window_dc(second), 1);
  set_line_color(5, -1);
  const window_dc_rec& rec = window_records().records[size_t(window_record_index(second))];
  EXPECT_EQ(rec.previous_pen, intptr_t(kStockPen));
  EXPECT_EQ(rec.previous_brush, intptr_t(kStockBrush));
  EXPECT_EQ(rec.previous_font, intptr_t(kStockFont));
  DeleteBrush(SelectBrush(default_brush));
}

// The window closed while current hands its DC back clean; the server's pen,
// brush and font stay current and counted, for the window drawn next.
TEST_F(GdiObjects, ClosingTheCurrentWindowGivesItsDcBack) {
  open("-vga=800x600x8");  // a task's only window is kept there: its DC outlives the close
  set_line_color(int32_t(0xFF000080u), -1);
  const GdiHandle pen = current_pen(), brush = current_brush(), font = current_font();
  const GdiCounters before = gdi_counters();
  platform::Canvas* closing = current_canvas();
  ASSERT_TRUE(closing);
  window_records().keep_for_reuse = true;
  ASSERT_EQ(CloseWindow(window_), 0);
  ASSERT_EQ(window_records().classes.size(), 1u);
  EXPECT_EQ(closing->pen().color.rgb, platform::Pen{}.color.rgb);
  EXPECT_EQ(closing->brush().color.rgb, platform::Brush{}.color.rgb);
  EXPECT_EQ(current_pen(), pen);
  EXPECT_EQ(current_brush(), brush);
  EXPECT_EQ(current_font(), font);
  EXPECT_TRUE(pen_of(pen) && brush_of(brush) && font_of(font));
  EXPECT_EQ(gdi_counters().pens, before.pens);
  EXPECT_EQ(gdi_counters().brushes, before.brushes);
  EXPECT_EQ(gdi_counters().fonts, before.fonts);
}

TEST_F(GdiObjects, AThousandWindowsWithTheirOwnObjectsLeaveTheCountersAsTheyWere) {
  ASSERT_TRUE(debug_channel_open_reader(nullptr));
  open("-vga=800x600");
  const GdiCounters before = gdi_counters();
  const GdiHandle first_brush = current_brush(), first_font = current_font();
  platform::FontRequest request;
  request.width = 6;
  request.weight = 400;
  for (int i = 0; i < 1000; ++i) {
    const platform::WindowId w = OpenWindow(i % 300, i % 200, 40, 30, 0, kModeNormal, nullptr, 0);
    ASSERT_NE(w, 0u) << i;
    ASSERT_EQ(select_window_dc(w), 1) << i;
    set_line_color(i % 250, -1);
    set_line_width(1 + i % 3);
    fill_brush().color = i % 250;
    const GdiHandle brush_out = SelectBrush(CreateBrush());
    if (brush_out != first_brush) DeleteBrush(brush_out);
    request.height = 8 + i % 20;
    const GdiHandle font_out = SelectFont(0, create_font(request));
    if (font_out != first_font) DeleteFont(font_out);
    ASSERT_EQ(CloseWindow(w), 0) << i;
    ASSERT_TRUE(pen_of(current_pen()) && brush_of(current_brush()) && font_of(current_font())) << i;
  }
  DeleteBrush(SelectBrush(first_brush));
  DeleteFont(SelectFont(0, first_font));
  EXPECT_EQ(gdi_counters().pens, before.pens);
  EXPECT_EQ(gdi_counters().brushes, before.brushes);
  EXPECT_EQ(gdi_counters().fonts, before.fonts);
  debug_channel_drain();
  const DebugLineRing& lines = debug_channel_lines();
  for (int i = 0; i < lines.count(); ++i) EXPECT_EQ(lines.line(i).find("failed"), std::string::npos) << lines.line(i);
  debug_channel_close_reader();
}

}  // namespace
}  // namespace qe
