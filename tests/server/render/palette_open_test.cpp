// Opening the display from the rendering side: the drawing state, the
// cursors and the icon colour map start over; closing takes the cursors and
// the notification-area icons away again.
#include <gtest/gtest.h>

#include "server/forms/draw_env.h"
#include "server/render/draw_state.h"
#include "server/render/server_palette.h"
#include "server/win32/display_open.h"
#include "server/win32/gdi_objects.h"
#include "server/win32/cursors.h"
#include "server/render/icon_records.h"
#include "server/win32/standin_win32.h"
#include "server/win32/tray_icons.h"
#include "server/win32/windows_fonts.h"

namespace qe {
namespace {

void open_memory_display() {
  const char* argv[] = {"Sarvint9", "-ram", "-vga=640x480"};
  ASSERT_EQ(open_display(3, const_cast<char**>(argv)), 0);
}

TEST(PaletteOpen, DrawingStateCursorsAndIconMapStartOver) {
  DrawingState& dirty = drawing_state();
  dirty.origin_x = 5;
  dirty.origin_y = 6;
  dirty.fill_color = 7;
  dirty.second_fill_color = 8;
  dirty.cell_width = 9;
  dirty.cell_height = 10;
  icon_color_map().fill(9);
  current_cursor() = 7;
  line_state().width = 5;
  line_state().color_index = 3;
  open_memory_display();

  const DrawingState& d = drawing_state();
  EXPECT_EQ(d.fill_color, 0);
  EXPECT_EQ(d.second_fill_color, 15);
  EXPECT_EQ(d.cell_width, 6);
  EXPECT_EQ(d.cell_height, 12);
  EXPECT_EQ(d.origin_x, 0);
  EXPECT_EQ(d.origin_y, 0);
  EXPECT_EQ(line_state().width, 1);
  EXPECT_EQ(line_state().color_index, 15);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(icon_color_map()[size_t(i)], i);
  // The cross and the design's cursor; the arrow shows.
  EXPECT_NE(cursor_slots()[20], 0);
  EXPECT_NE(cursor_slots()[21], 0);
  EXPECT_EQ(cursor_slots()[19], 0);
  EXPECT_EQ(current_cursor(), 0);

  EXPECT_EQ(close_display(), 1);
  for (intptr_t c : cursor_slots()) EXPECT_EQ(c, 0);
}

TEST(PaletteOpen, ClosingRemovesTheTrayIconsAndTheFontFile) {
  open_memory_display();
  tray_icon_slots() = {0, 11, 0, 12};
  bitmap_font_count() = 1;
  EXPECT_EQ(close_display(), 1);
  for (intptr_t t : tray_icon_slots()) EXPECT_EQ(t, 0);
  EXPECT_EQ(bitmap_font_count(), 0);
}

}  // namespace
}  // namespace qe
