// Difference drawing in this process: which window is redrawn, what it
// answers, the style a window keeps afterwards, and what a failure leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "server/core/command_table.h"
#include "server/core/handlers.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/core/window_surface.h"
#include "server/forms/diff_draw.h"
#include "server/render/display_rec.h"
#include "server/render/object_draw.h"
#include "server/text/text_output.h"
#include "tests/server/forms/form_open_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class DiffDraw : public FormOpen {
 protected:
  // The object numbers the drawing stand-in was asked to draw.
  std::vector<int64_t> drawn() {
    std::vector<int64_t> names;
    for (const FormOpenCall& c : calls_named("obj_draw")) names.push_back(c.args[0]);
    return names;
  }
};

TEST_F(DiffDraw, NoOpenWindowAnswersMinusOneAndLeavesTheErrorWord) {
  const int32_t loaded = window_tree(100, 100, 200, 120);
  struct Case {
    const char* what;
    int32_t tree;
  } cases[] = {{"a loaded tree that is not open", loaded}, {"no tree of that number", 77}, {"topmost of none", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form_open_calls().clear();
    error_word = 0x01020304;
    EXPECT_EQ(diff_draw(c.tree, -1), -1);
    EXPECT_EQ(error_word, 0x01020304);
    EXPECT_TRUE(drawn().empty());
  }
  EXPECT_EQ(diff_draw(head(loaded), -1), -1);
  EXPECT_EQ(diff_draw(static_cast<obj_rec*>(nullptr), -1), -1);
  EXPECT_EQ(diff_draw_nesting(), 0);
}

TEST_F(DiffDraw, TheTopmostWindowOfTheTreeIsRedrawnInPlace) {
  const int32_t tree = window_tree(100, 100, 200, 120);
  const int32_t lower = open(tree);
  head(tree)->event_mode = 3;  // may be open twice
  const int32_t upper = open(tree);
  ASSERT_GT(lower, 0);
  ASSERT_GT(upper, 0);
  const QeRect kept{record(upper)->x, record(upper)->y, record(upper)->w, record(upper)->h};
  // Spoil both rectangles: only the redrawn window gets its own back.
  record(lower)->x = record(upper)->x = 1;
  const size_t records = window_stack().size();
  form_open_calls().clear();
  EXPECT_EQ(diff_draw(tree, -1), 0);
  EXPECT_EQ(record(upper)->x, kept.x);
  EXPECT_EQ(record(upper)->w, kept.w);
  EXPECT_EQ(record(lower)->x, 1);
  EXPECT_EQ(drawn(), std::vector<int64_t>{text_number(tree, 0)});
  EXPECT_EQ(window_stack().size(), records);  // nothing opened
  EXPECT_TRUE(calls_named("SetActiveWindow").empty());
  EXPECT_EQ(record(upper)->h, kept.h);  // the window's style applied left its geometry whole
  EXPECT_EQ(diff_draw_nesting(), 0);
}

TEST_F(DiffDraw, TreeMinusOneIsTheTopmostWindowOfTheResource) {
  const int32_t first = window_tree(100, 100, 200, 120);
  const int32_t second = window_tree(150, 150, 200, 120);
  ASSERT_GT(open(first), 0);
  ASSERT_GT(open(second), 0);
  form_open_calls().clear();
  EXPECT_EQ(diff_draw(-1, -1), 0);
  EXPECT_EQ(drawn(), std::vector<int64_t>{text_number(second, 0)});
  form_open_calls().clear();
  EXPECT_EQ(diff_draw(head(first), 1), 0);
  EXPECT_EQ(drawn(), std::vector<int64_t>{text_number(first, 0)});
}

TEST_F(DiffDraw, StyleFourWithoutServerFrameOrMaximisedBecomesZero) {
  struct Case {
    const char* what;
    uint32_t attr;
    uint8_t style_after;
  } cases[] = {
      {"plain", 0, 0},
      {"maximised", 0x40, 4},
      {"server frame", 0x800, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t tree = window_tree(100, 100, 200, 120);
    ASSERT_GT(open(tree), 0);
    head(tree)->design = 4;
    head(tree)->attr |= c.attr;
    EXPECT_EQ(diff_draw(tree, -1), 0);
    EXPECT_EQ(head(tree)->design, c.style_after);
  }
}

TEST_F(DiffDraw, AWindowWithItsOwnBufferAnswersItsHandle) {
  const int32_t tree = window_tree(100, 100, 200, 120);
  head(tree)->attr |= 0x1000;
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  record(window)->buffer_surface = nullptr;
  form_open_calls().clear();
  EXPECT_EQ(diff_draw(tree, -1), window);
  // A surface of the window's size was made again and drawn into.
  const display_rec* made = window_surface(record(window));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->width, record(window)->w);
  EXPECT_EQ(made->height, record(window)->h);
  EXPECT_EQ(drawn(), std::vector<int64_t>{text_number(tree, 0)});
}

// The redraw keeps the surface's pixel block for the surface made again:
// whatever the old surface held, the window is drawn as into a new one, at
// the same size or at a new one.
TEST_F(DiffDraw, ARedrawnSurfaceStartsClearedWhateverTheOldOneHeld) {
  const int32_t tree = window_tree(100, 100, 200, 120);
  head(tree)->attr |= 0x1000;
  head(tree)->elements = 0x40 | 0x80 | 0x200 | 0x400;  // scroll arrows, left clear in the surface
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  ASSERT_EQ(diff_draw(tree, -1), window);
  auto pixels = [&] {
    const display_rec* d = window_surface(record(window));
    return d ? std::vector<uint8_t>(d->pixels, d->pixels + d->pixels_size) : std::vector<uint8_t>{};
  };
  const std::vector<uint8_t> fresh = pixels();
  ASSERT_FALSE(fresh.empty());
  for (int round = 0; round < 2; ++round) {
    display_rec* old = window_surface(record(window));
    std::fill(old->pixels, old->pixels + old->pixels_size, uint8_t(0x5A));
    ASSERT_EQ(diff_draw(tree, -1), window);
    EXPECT_TRUE(pixels() == fresh) << "round " << round;
  }
  head(tree)->width += 40;
  ASSERT_EQ(diff_draw(tree, -1), window);
  const display_rec* wider = window_surface(record(window));
  ASSERT_NE(wider, nullptr);
  EXPECT_EQ(wider->width, record(window)->w);
}

TEST_F(DiffDraw, WithoutItsWorkRecordNothingIsDrawn) {
  const int32_t tree = window_tree(100, 100, 200, 120);
  ASSERT_GT(open(tree), 0);
  head(tree)->design = 4;
  form_open_calls().clear();
  error_word = 0;
  mem_inject_failures(1);
  EXPECT_EQ(diff_draw(tree, -1), -1);
  mem_inject_failures(0);
  EXPECT_EQ(error_word, kAllocErrorWord);
  EXPECT_TRUE(drawn().empty());
  EXPECT_EQ(head(tree)->design, 4);
  EXPECT_EQ(diff_draw_nesting(), 0);
}

TEST_F(DiffDraw, TextsAreRedrawnWithoutHighlightMixingWhichComesBackAfterwards) {
  const int32_t plain = window_tree(100, 100, 200, 120);
  const int32_t buffered = window_tree(150, 150, 200, 120);
  head(buffered)->attr |= 0x1000;
  ASSERT_GT(open(plain), 0);
  ASSERT_GT(open(buffered), 0);
  std::vector<bool> mixing_seen;
  set_object_drawer(QE_TEXT, [&](obj_rec*, obj_rec*, const frame_style&, int32_t, int32_t) {
    mixing_seen.push_back(text_object_flags().mix_highlight);
    return 0;
  });
  for (int32_t tree : {plain, buffered}) {
    SCOPED_TRACE(tree == plain ? "in place" : "own buffer");
    mixing_seen.clear();
    text_object_flags().mix_highlight = true;
    (void)diff_draw(tree, -1);
    EXPECT_EQ(mixing_seen, std::vector<bool>{false});
    EXPECT_TRUE(text_object_flags().mix_highlight);
  }
  set_object_drawer(QE_TEXT, {});
  text_object_flags().mix_highlight = false;
}

TEST_F(DiffDraw, TheCommandTakesTreeAndTask) {
  const int32_t tree = window_tree(100, 100, 200, 120);
  ASSERT_GT(open(tree), 0);
  Call c;
  c.command = 5, c.task = 1, c.count = 2;
  c.arg[0] = tree, c.arg[1] = 1;
  form_open_calls().clear();
  EXPECT_EQ(handlers::diff_draw(c), 0);
  EXPECT_EQ(drawn().size(), 1u);
  c.arg[0] = tree + 40;
  EXPECT_EQ(handlers::diff_draw(c), -1);
}

}  // namespace
