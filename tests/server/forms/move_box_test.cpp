// Moving and resizing with the pointer in this process: pointer records fed
// to the button fifo, keys pushed into the input fifo, the outlines read back
// from the memory display.
#include "server/forms/move_box.h"

#include <gtest/gtest.h>

#include <cstring>

#include "server/core/design_colors.h"
#include "server/core/event_queue.h"
#include "server/core/main_loop.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/forms/frame_events.h"
#include "server/forms/pointer_track.h"
#include "server/forms/rubber_band.h"
#include "server/core/standin_stack_paths.h"
#include "server/forms/standin_moving.h"
#include "server/win32/cursors.h"
#include "server/render/draw_state.h"
#include "server/win32/gdi_objects.h"
#include "tests/server/forms/layout_fixture.h"
#include "tests/server/protocol_lines.h"

using namespace qe;
using namespace qe::test;

namespace {

// A grid in the high 16 bits of minimum x, with a minimum far to the left.
constexpr int32_t grid_word(int32_t grid) { return int32_t((uint32_t(grid) << 16) | 0xfc18u); }  // -1000

class MoveBox : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    design_state().settings.focus_style = 1;
    grid_size = 0;
    forget_rubber_band();
    set_cursor_form(0);
  }
  void TearDown() override {
    for (int f : {61, 147, 163}) clear_state_flag(f);
    server_draw_mode = 0;
    LayoutTest::TearDown();
  }
  // A drag with the left button from (x0, y0) to (x1, y1), released there.
  void drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    held_at(x0, y0);
    feed(kRecordLeft, x1, y1);
    release(x1, y1);
  }
  // Keys in the order given; the first is read first.
  static void keys(std::initializer_list<int32_t> codes) {
    std::vector<int32_t> v(codes);
    for (size_t i = v.size(); i-- > 0;) unget_input_record(v[i]);
  }
  // The plain rectangle move of {x, y, 50, 40} with no limits.
  int32_t move_rect(int32_t x, int32_t y, int32_t min_x_word, int32_t* nx, int32_t* ny, obj_rec* object = nullptr) {
    return move_box(x, y, 50, 40, min_x_word, 0, -1000, 0, nx, ny, object, nullptr, 0);
  }
  // A window of 300 x 200 at (100, 100), shown; its platform id.
  int32_t shown_window() {
    const int32_t t = layout_tree(300, 200, {});
    const int32_t id = open(t);
    EXPECT_GT(id, 0);
    screen_state().display->flush();
    return id;
  }
  int32_t record_of_tree(int32_t t) {
    window_rec* w = find_window_of_obj(head(t));
    return w ? w->window : 0;
  }
  std::vector<uint32_t> screen() {
    auto& d = *screen_state().display;
    d.flush();
    auto s = d.read_screen();
    std::vector<uint32_t> px;
    for (int32_t y = 0; y < s->height(); ++y)
      for (int32_t x = 0; x < s->width(); ++x) px.push_back(s->pixel({x, y}));
    return px;
  }
};

TEST_F(MoveBox, SnapToGrid) {
  struct Case {
    int32_t grid, value, snapped;
  } cases[] = {{10, 14, 10}, {10, 16, 20}, {10, -14, -10}, {10, -16, -20}, {10, 0, 0},
               {1, 7, 7},    {0, -3, -3},  {4, 5, 4},      {4, 7, 8}};
  for (const Case& c : cases) {
    grid_size = c.grid;
    EXPECT_EQ(snap_to_grid(c.value), c.snapped) << c.grid << " " << c.value;
  }
}

TEST_F(MoveBox, ADragSnapsToTheGrid) {
  struct Case {
    int32_t travel, x;
  } cases[] = {{14, 10}, {16, 20}, {-14, -10}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.travel);
    drag(400, 300, 400 + c.travel, 300);
    int32_t nx = -99, ny = -99;
    EXPECT_EQ(move_rect(0, 100, grid_word(10), &nx, &ny), c.travel ? 1 : 0);
    EXPECT_EQ(nx, c.x);
    EXPECT_EQ(ny, 100);
    EXPECT_EQ(new_window_rect.x, c.x);
    EXPECT_EQ(pointer_button_word(), 0u);
  }
}

TEST_F(MoveBox, LimitsKeepTheRectangleInside) {
  drag(400, 300, 100, 600);
  int32_t nx = 0, ny = 0;
  EXPECT_EQ(move_box(200, 100, 50, 40, 150, 50, 400, 200, &nx, &ny, nullptr, nullptr, 0), 1);
  EXPECT_EQ(nx, 150);       // the minimum x
  EXPECT_EQ(ny, 200 - 40);  // the top limit
}

TEST_F(MoveBox, AWindowPressReleasedWithinThreePixelsMovesNothing) {
  const int32_t t = layout_tree(300, 200, {});
  drag(400, 300, 403, 298);
  int32_t nx = -1, ny = -1;
  EXPECT_EQ(move_rect(100, 100, 0, &nx, &ny, head(t)), 0);
  EXPECT_EQ(nx, 100);
  EXPECT_EQ(ny, 100);
  drag(400, 300, 410, 300);
  EXPECT_EQ(move_rect(100, 100, 0, &nx, &ny, head(t)), 1);
  EXPECT_EQ(nx, 110);
}

TEST_F(MoveBox, ADraggedWindowIsShownByACopyThatFollows) {
  const int32_t t = layout_tree(300, 200, {});
  ASSERT_GT(open(t), 0);
  screen_state().display->show(platform::WindowId(record_of_tree(t)), platform::ShowCommand::Show);
  const size_t windows = window_stack().size();
  ProtocolLines protocol;
  drag(400, 300, 440, 290);
  int32_t nx = 0, ny = 0;
  EXPECT_EQ(move_rect(100, 100, 0, &nx, &ny, head(t)), 1);
  EXPECT_EQ(nx, 140);
  EXPECT_EQ(ny, 90);
  EXPECT_EQ(copies_made(protocol.lines()), 1);
  EXPECT_EQ(window_stack().size(), windows) << "the copy is closed again";
}

TEST_F(MoveBox, KeysStepAndEndAKeyboardMove) {
  pointer_position() = {300, 300};
  keys({kKeyRight, kKeyRight, kKeyUp, kKeyReturn});
  int32_t nx = 0, ny = 0;
  EXPECT_EQ(move_rect(100, 100, 0, &nx, &ny), 1);
  EXPECT_EQ(nx, 108);
  EXPECT_EQ(ny, 104);
  EXPECT_EQ(pointer_position().x, 308);

  keys({kKeyLeft, kKeyEscape});
  EXPECT_EQ(move_rect(100, 100, 0, &nx, &ny), 0);
  EXPECT_EQ(nx, 100);
  EXPECT_EQ(ny, 100);
}

TEST_F(MoveBox, AnotherButtonCancelsAPressedMove) {
  held_at(400, 300);
  feed(kRecordLeft, 450, 300);
  feed(kRecordLeft | kRecordRight, 450, 300);
  release(450, 300);
  int32_t nx = 0, ny = 0;
  EXPECT_EQ(move_rect(100, 100, 0, &nx, &ny), 0);
  EXPECT_EQ(nx, 100);
}

TEST_F(MoveBox, ASplitterLineMovesLive) {
  set_state_flag(76);  // geometry only
  const int32_t t = layout_tree(300, 200, {{QE_V_LINE, 150, -190, 0, 180, 0, 0x1}, {QE_L_BOX, 160, -100, 60, 80}});
  obj_rec* line = piece(t, 0);
  drag(400, 300, 420, 300);
  int32_t nx = 0, ny = 0;
  EXPECT_EQ(move_box(250, 110, 1, 180, 0, 0, 0, 0, &nx, &ny, line, nullptr, 0), 1);
  EXPECT_EQ(line->x, 170);
  EXPECT_EQ(line->design_rect[0], 170);
  EXPECT_EQ(piece(t, 1)->x, 180);
  EXPECT_EQ(nx, 270);

  // Escape in a keyboard move puts the line and its neighbour back.
  pointer_position() = {300, 300};
  keys({kKeyLeft, kKeyLeft, kKeyEscape});
  EXPECT_EQ(move_box(270, 110, 1, 180, 0, 0, 0, 0, &nx, &ny, line, nullptr, 0), 0);
  EXPECT_EQ(line->x, 170);
  EXPECT_EQ(piece(t, 1)->x, 180);
  clear_state_flag(76);
}

TEST_F(MoveBox, RefusalsAndFailures) {
  set_state_flag(163);
  drag(400, 300, 450, 300);
  int32_t nx = -5, ny = -5;
  EXPECT_EQ(move_rect(100, 100, 0, &nx, &ny), 0);
  EXPECT_EQ(nx, -5);
  clear_state_flag(163);

  error_word = 0;
  mem_inject_failures(1);
  EXPECT_EQ(move_rect(100, 100, 0, &nx, &ny), 0);
  mem_inject_failures(0);
  EXPECT_EQ(error_word, kAllocErrorWord);
  EXPECT_EQ(nx, -5);
}

TEST_F(MoveBox, APointListMovesItsReferencePoint) {
  outline_point pts[3] = {};
  pts[0] = {kOutlineHeader, {}, 200, 200};
  pts[1] = {kOutlineLine, {}, 220, 200};
  pts[2] = {kOutlineLine, {}, 220, 230};
  drag(400, 300, 430, 280);
  int32_t nx = 0, ny = 0;
  EXPECT_EQ(move_box(0, 0, 0, 0, 0, 0, 0, 0, &nx, &ny, nullptr, pts, 3), 1);
  EXPECT_EQ(new_window_rect.x, 230);
  EXPECT_EQ(new_window_rect.y, 180);
  EXPECT_EQ(new_window_rect.w, 1);
  EXPECT_EQ(nx, 430);  // the pointer
  EXPECT_EQ(ny, 280);
}

TEST_F(MoveBox, TheOutlineIsGoneAfterTheMove) {
  (void)shown_window();
  const auto before = screen();
  drag(150, 150, 190, 170);
  int32_t nx = 0, ny = 0;
  EXPECT_EQ(move_rect(120, 120, 0, &nx, &ny), 1);
  EXPECT_EQ(screen(), before);
  EXPECT_EQ(rubber_band_shown, 0);
}

// The screens seen while move_box waits for the pointer, in the order seen.
std::vector<std::vector<uint32_t>> seen_during_move;

TEST_F(MoveBox, TheOutlineShowsOverWindowAndDesktopWhileThePointerMoves) {
  (void)shown_window();  // screen x 100..400
  const auto before = screen();
  const int32_t width = screen_state().display->screen().size.w;
  seen_during_move.clear();
  main_loop_hooks().animate = [] {
    auto& d = *screen_state().display;
    d.flush();
    auto s = d.read_screen();
    std::vector<uint32_t> px;
    for (int32_t y = 0; y < s->height(); ++y)
      for (int32_t x = 0; x < s->width(); ++x) px.push_back(s->pixel({x, y}));
    seen_during_move.push_back(std::move(px));
  };
  drag(150, 150, 190, 170);
  int32_t nx = 0, ny = 0;
  // {340, 150, 50, 40} moved 40 to the right crosses the window's right edge.
  EXPECT_EQ(move_rect(340, 150, 0, &nx, &ny), 1);
  main_loop_hooks().animate = nullptr;
  int over_window = 0, over_desktop = 0;
  for (const auto& px : seen_during_move)
    for (size_t i = 0; i < px.size(); ++i)
      if (px[i] != before[i]) ++(int32_t(i % size_t(width)) < 400 ? over_window : over_desktop);
  EXPECT_GT(over_window, 0);
  EXPECT_GT(over_desktop, 0) << "the outline misses the desktop";
  EXPECT_EQ(screen(), before);
}

TEST_F(MoveBox, EraseModeRestoresTheScreenOnce) {
  (void)shown_window();
  const auto before = screen();
  server_draw_mode = 1;
  new_window_rect = {150, 150, 100, 60};
  draw_rubber_band(0, 0, 0, nullptr, 0, 3);
  EXPECT_NE(screen(), before);
  EXPECT_EQ(rubber_band_shown, 1);
  draw_rubber_band(kRubberBandErase, 0, 0, nullptr, 0, 0);
  EXPECT_EQ(screen(), before);
  draw_rubber_band(kRubberBandErase, 0, 0, nullptr, 0, 0);
  EXPECT_EQ(screen(), before);
  // Nothing is drawn until the move ends.
  draw_rubber_band(0, 0, 0, nullptr, 0, 1);
  EXPECT_EQ(screen(), before);
  forget_rubber_band();
  draw_rubber_band(0, 0, 0, nullptr, 0, 1);
  EXPECT_NE(screen(), before);
}

TEST_F(MoveBox, FocusOutlineNeedsAFocusWidthOrAFlag) {
  (void)shown_window();
  const auto before = screen();
  design_state().settings.focus_style = 0;
  EXPECT_EQ(focus_outline(150, 150, 100, 60), 0);
  EXPECT_EQ(screen(), before);
  for (int flag : {61, 147}) {
    set_state_flag(flag);
    EXPECT_EQ(focus_outline(150, 150, -100, -60), 1) << flag;
    EXPECT_NE(screen(), before) << flag;
    EXPECT_EQ(focus_outline(50, 90, 100, 60), 1) << flag;  // the same rectangle, normalised
    EXPECT_EQ(screen(), before) << flag;
    clear_state_flag(flag);
  }
}

TEST_F(MoveBox, SizingKeepsFourPixels) {
  // The right edge of {100, 100, 50, 40} dragged far to the left.
  held_at(150, 120);
  feed(kRecordLeft, 20, 120);
  release(20, 120);
  int32_t x = 0, y = 0, w = 0, h = 0;
  EXPECT_NE(size_box(3, 100, 100, 50, 40, 0, 0, &x, &y, &w, &h, 0, nullptr), 0);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 40);
  // The bottom-left corner dragged up and right past the others.
  held_at(100, 100);
  feed(kRecordLeft, 400, 400);
  release(400, 400);
  EXPECT_NE(size_box(6, 100, 100, 50, 40, 10, 0, &x, &y, &w, &h, 0, nullptr), 0);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(x, 140);
  EXPECT_EQ(h, 4);
  EXPECT_EQ(y, 136);
}

TEST_F(MoveBox, SizingByKeysAndCancelling) {
  pointer_position() = {0, 0};
  keys({kKeyRight, kKeyRight, kKeyUp, kKeyReturn});
  int32_t x = 0, y = 0, w = 0, h = 0;
  // Keyboard sizing of the bottom-right corner: the pointer goes to it first.
  EXPECT_NE(size_box(0x80000004u, 100, 100, 50, 40, 0, 0, &x, &y, &w, &h, 0, nullptr), 0);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(w, 58);
  EXPECT_EQ(y, 104);  // the bottom edge followed the pointer up
  EXPECT_EQ(h, 36);
  keys({kKeyRight, kKeyEscape});
  EXPECT_EQ(size_box(0x80000004u, 100, 100, 50, 40, 0, 0, &x, &y, &w, &h, 0, nullptr), 0);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(w, -1);
}

TEST_F(MoveBox, SizingStaysInTheGivenArea) {
  held_at(150, 120);
  feed(kRecordLeft, 700, 120);
  release(700, 120);
  int32_t x = 0, y = 0, w = 200, h = 100;  // the allowed area {0, 0, 200, 100}
  EXPECT_NE(size_box(3 | kSizeInArea, 100, 50, 50, 40, 0, 0, &x, &y, &w, &h, 0, nullptr), 0);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(w, 99);  // the right edge at most at 199
}

TEST_F(MoveBox, ALiveResizeLaysTheWindowOut) {
  const int32_t t = layout_tree(300, 200, {});
  const int32_t id = open(t);
  ASSERT_GT(id, 0);
  window_rec* w = record(id);
  ASSERT_TRUE(w);
  new_window_rect = {100, 100, 400, 250};
  EXPECT_EQ(apply_window_resize(w, nullptr), 0);
  // The rectangle given is the client area here (state flag 14); the frame
  // around it comes back.
  EXPECT_EQ(head(t)->width, 400);
  EXPECT_EQ(head(t)->height, 250);
  EXPECT_GT(new_window_rect.w, 400);
  EXPECT_EQ(apply_window_resize(nullptr, nullptr), -1);
}

}  // namespace
