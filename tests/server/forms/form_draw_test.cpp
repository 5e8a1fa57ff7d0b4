// Opening forms in this process: the open, region and in-place modes, the
// refusals, stacking under modal windows, owners and focus, titles, and what
// an allocation failure leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/core/window_buffers.h"
#include "tests/server/forms/form_open_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class FormDraw : public FormOpen {};

TEST_F(FormDraw, OpeningMakesARecordAndAWindowOnce) {
  const int32_t tree = window_tree(100, 100, 200, 120);
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  window_rec* w = record(window);
  ASSERT_TRUE(w);
  EXPECT_EQ(w->tree, head(tree));
  EXPECT_EQ(w->tree_number, tree);
  EXPECT_EQ(w->task, 1);
  EXPECT_TRUE(w->area_record);
  EXPECT_TRUE(screen_state().display->client_rect(platform::WindowId(window)));
  EXPECT_EQ(calls_named("obj_draw").size(), 1u);

  const size_t records = window_stack().size();
  form_open_calls().clear();
  EXPECT_EQ(open(tree), 0);
  EXPECT_EQ(error_word, 0x05030D0F);
  EXPECT_EQ(window_stack().size(), records);
  EXPECT_TRUE(calls_named("obj_draw").empty());

  head(tree)->event_mode = 3;
  EXPECT_GT(open(tree), 0);
  EXPECT_EQ(window_stack().size(), records + 1);
}

TEST_F(FormDraw, RefusalsAsATable) {
  const int32_t tree = window_tree(100, 100, 200, 120);
  const size_t records = window_stack().size();
  struct Case {
    const char* what;
    int32_t tree;
    int32_t error;
  } cases[] = {
      {"tree -1", -1, 0x0500FC05},
      {"no such tree", 40, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    error_word = -1;
    EXPECT_EQ(open(c.tree), 0);
    if (c.error == -2) {
      EXPECT_NE(error_word, -1);
    } else {
      EXPECT_EQ(error_word, c.error);
    }
  }
  // A first record that is not a window.
  head(tree)->typ = QE_TEXT;
  error_word = -1;
  EXPECT_EQ(open(tree), 0);
  EXPECT_EQ(error_word, 0x05013702);
  head(tree)->typ = QE_FIRSTOBJECT;
  EXPECT_EQ(window_stack().size(), records);
}

TEST_F(FormDraw, AnAllocationFailureLeavesNoRecordAndNoWindow) {
  const int32_t tree = window_tree(100, 100, 200, 120);
  const size_t records = window_stack().size();
  const size_t windows = screen_state().display->windows().size();
  mem_inject_failures(1);
  error_word = -1;
  EXPECT_EQ(open(tree), 0);
  mem_inject_failures(0);
  EXPECT_EQ(error_word, kAllocErrorWord);
  EXPECT_EQ(window_stack().size(), records);
  EXPECT_EQ(screen_state().display->windows().size(), windows);
  EXPECT_GT(open(tree), 0);  // nothing was left half open
}

TEST_F(FormDraw, WithoutModalFlagANewWindowGoesBelowAModalOne) {
  // The modal window's task runs: it hears the refocus (-80) that the new
  // window's opening gives the modal window.
  server_area().entry(1)->pid = getpid();
  const int32_t modal_tree = window_tree(100, 100, 200, 120);
  const int32_t modal = open(modal_tree, -1, kFormModal);
  ASSERT_GT(modal, 0);
  EXPECT_TRUE(record(modal)->flags & kWindowModal);
  EXPECT_TRUE(test_state_flag(kFlagModalOpen));  // until the window closes
  EXPECT_EQ(exclusive_window(), 0);             // back once the record was made
  clear_state_flag(kFlagModalOpen);
  const int32_t other = open(window_tree(300, 100, 100, 80), -1, 0, 2);
  ASSERT_GT(other, 0);
  EXPECT_LT(stack_index(other), stack_index(modal));
  EXPECT_EQ(stack_index(modal), int32_t(window_stack().size()) - 1);
}

TEST_F(FormDraw, AnOwnerThatIsTheFocusedWindowOwnsTheNewOneAndGivesItTheFocus) {
  const int32_t first = open(window_tree(100, 100, 200, 120));
  ASSERT_GT(first, 0);
  ASSERT_TRUE(record(first));
  ASSERT_EQ(record(first)->focus_state, 1);
  const int32_t second = open(window_tree(150, 150, 100, 80), first, kFormOwner);
  ASSERT_GT(second, 0);
  EXPECT_EQ(record(second)->parent, first);
  EXPECT_EQ(record(second)->focus_state, 1);
  const auto activated = calls_named("SetActiveWindow");
  ASSERT_FALSE(activated.empty());
  EXPECT_EQ(activated.back().args, (std::vector<int64_t>{second, 1}));
}

TEST_F(FormDraw, ARegionDrawOfACoveredWindowStaysInsideTheClipLimit) {
  const int32_t tree = window_tree(100, 100, 200, 120, 3);
  const int32_t window = open(tree);
  ASSERT_GT(open(window_tree(120, 120, 100, 80), -1, 0, 2), 0);
  const size_t records = window_stack().size();
  form_open_calls().clear();
  DrawingState& s = drawing_state();
  s.clip_limit = {100, 189, 40, 10};  // around the second text only
  s.clip_limit_on = 1;
  EXPECT_EQ(open(tree), 0);
  s.clip_limit_on = 0;
  EXPECT_EQ(window_stack().size(), records);
  (void)window;
  const auto drawn = calls_named("obj_draw");
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0].args[0], text_number(tree, 1));
}

TEST_F(FormDraw, TitlesAreCutAndOnlyATasksFirstWindowNamesTheTask) {
  const std::u16string long_text(300, u'x');
  const int32_t tree = window_tree(100, 100, 200, 120);
  set_obj_text(head(tree), long_text.c_str());
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  EXPECT_EQ(screen_state().display->title(platform::WindowId(window)), long_text.substr(0, 220));
  EXPECT_EQ(task_forms(1).title, long_text.substr(0, 31));

  const int32_t second = window_tree(300, 100, 100, 80);
  set_obj_text(head(second), u"second");
  ASSERT_GT(open(second), 0);
  EXPECT_EQ(task_forms(1).title, long_text.substr(0, 31));
}

}  // namespace

