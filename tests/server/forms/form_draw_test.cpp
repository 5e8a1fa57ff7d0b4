// Opening forms in this process: the open, region and in-place modes, the
// refusals, stacking under modal windows, owners and focus, titles, what
// an allocation failure leaves behind, and the preparation of the window:
// frame parts, raising the caller's windows and the modal refocus.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "server/core/key_windows.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/core/tooltip_window.h"
#include "server/core/window_buffers.h"
#include "server/core/window_stack_paths.h"
#include "server/forms/diff_draw.h"
#include "server/forms/form_redraw.h"
#include "server/forms/window_records.h"
#include "server/render/redraw_state.h"
#include "tests/server/forms/form_open_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class FormDraw : public FormOpen {
 protected:
  void TearDown() override {
    serving_states().executing = false;
    redraw_state().redraw_in_progress = 0;
    FormOpen::TearDown();
  }
  static void name_task(int32_t task, const char16_t* name) {
    task_entry* e = server_area().entry(task);
    std::memset(e->name, 0, sizeof e->name);
    std::char_traits<char16_t>::copy(e->name, name, std::char_traits<char16_t>::length(name));
  }
  // A window tree with the frame parts `elements` and attributes `attr`.
  int32_t framed_tree(int32_t x, int16_t elements, uint32_t attr = 0x800) {
    const int32_t t = window_tree(x, 300, 160, 100);
    head(t)->elements = elements;
    head(t)->attr |= attr;
    return t;
  }
  const area_rec& areas_of(int32_t window) { return *static_cast<const area_rec*>(record(window)->area_record); }
};

constexpr int16_t kSizeBox = 0x20, kMaximiseButton = 0x4, kMinimiseButton = 0x2000, kTitle = 0x10, kClose = 0x2;
constexpr uint32_t kResizable = 0x40000;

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
  run_task_as(1);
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

// The size box stands for a frame the pointer resizes: the window becomes
// resizable and the box goes, unless the touch program draws on it. A
// platform frame's own sizing needs no box; a server frame has only what the
// box gives.
TEST_F(FormDraw, ASizeBoxMakesTheWindowResizable) {
  struct Case {
    const char* what;
    int16_t elements;
    uint32_t attr, handle;
    bool touch;
    bool resizable, box_kept;
  } cases[] = {
      {"a size box on a server frame", kSizeBox | kTitle, 0x800, 0, false, true, false},
      {"a size box on a platform frame", kSizeBox | kTitle, 0, 0, false, true, false},
      {"a size box while the touch program runs", kSizeBox | kTitle, 0x800, 0, true, true, true},
      {"a server frame sized by the platform", kTitle, 0x800, kResizable, false, false, false},
      {"a platform frame sized by the platform", kTitle, 0, kResizable, false, true, false},
      {"no size box", kTitle, 0x800, 0, false, false, false},
  };
  int32_t x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    name_task(5, c.touch ? u"ReDidur" : u"Client5");
    const int32_t tree = framed_tree(x += 20, c.elements, c.attr);
    head(tree)->handle |= c.handle;
    ASSERT_GT(open(tree), 0);
    EXPECT_EQ((head(tree)->handle & kResizable) != 0, c.resizable);
    EXPECT_EQ((head(tree)->elements & kSizeBox) != 0, c.box_kept);
  }
}

// The ring around the client area takes a press as a resize; a redraw in
// place keeps that.
TEST_F(FormDraw, AServerFrameWithASizeBoxIsSizedOnItsRingAlsoAfterARedraw) {
  const int32_t tree = framed_tree(100, kSizeBox | kTitle);
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  const QeRect inner = areas_of(window).rect[kAreaInner];
  const int32_t x = inner.x + inner.w + 1, y = inner.y + inner.h / 2;
  EXPECT_EQ(hit_window_frame(record(window), x, y), 1);
  EXPECT_EQ(hit_window_frame(record(window), inner.x + inner.w / 2, y), 0);  // inside
  EXPECT_EQ(diff_draw(tree, 1), 0);
  EXPECT_TRUE(head(tree)->handle & kResizable);
  EXPECT_EQ(hit_window_frame(record(window), x, y), 1);
}

// Only a program's first window can be minimised; its other windows and the
// windows of programs it started go with it. The desktop is exempt.
TEST_F(FormDraw, OnlyAProgramsFirstWindowKeepsItsMinimiseButton) {
  constexpr int32_t kChild = 3, kDesktop = 4;
  server_area().entry(kChild)->parent = server_area().entry(1)->pid;
  name_task(kDesktop, u"ZuDiveriz");
  run_task_as(kDesktop);  // it hears of the windows
  struct Step {
    const char* what;
    int32_t task;
    bool minimise;
  } steps[] = {
      {"a program's first window", 1, true},
      {"its second window", 1, false},
      {"the first window of a program it started", kChild, false},
      {"the desktop's first window", kDesktop, true},
      {"the desktop's second window", kDesktop, true},
  };
  int32_t x = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    const int32_t tree = framed_tree(x += 30, kMinimiseButton | kTitle | kClose);
    const int32_t window = open(tree, -1, 0, step.task);
    ASSERT_GT(window, 0);
    EXPECT_EQ((record(window)->tree->elements & kMinimiseButton) != 0, step.minimise);
  }
}

// A program opening a window brings its other windows to the front first,
// except for the tooltip; without a position only while the keyboard
// follows the pointer, and not while an object is being redrawn.
TEST_F(FormDraw, OpeningRaisesTheCallersWindowsAboveOtherPrograms) {
  struct Case {
    const char* what;
    const char* resource;
    int32_t position, redrawing, focus_mode;
    bool raised;
  } cases[] = {
      {"a form of the program", nullptr, -1, 0, 1, true},
      {"a form of the program while an object is redrawn", nullptr, -1, 1, 1, true},
      {"a form without position", nullptr, 0, 0, 1, false},
      {"a form without position, the keyboard following the pointer", nullptr, 0, 0, 0, true},
      {"a form without position while an object is redrawn", nullptr, 0, 1, 0, false},
      {"the tooltip", kTooltipResource, -1, 0, 0, false},
  };
  const int32_t forms = current_rsc();
  struct KeepMode {
    int32_t mode = focus_window_switch();
    ~KeepMode() { focus_window_switch() = mode; }
  } keep;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    focus_window_switch() = c.focus_mode;
    const int32_t own = open(window_tree(100, 100, 200, 120));
    const int32_t other = open(window_tree(150, 150, 200, 120), -1, 0, 2);
    ASSERT_GT(own, 0);
    ASSERT_GT(other, 0);
    ASSERT_LT(stack_index(own), stack_index(other));
    if (c.resource) {
      ASSERT_GE(make_rsc(c.resource), 0);
    }
    const int32_t tree = window_tree(300, 300, 100, 80);
    redraw_state().redraw_in_progress = c.redrawing;
    const int32_t added = open(tree, c.position);
    redraw_state().redraw_in_progress = 0;
    ASSERT_GT(added, 0);
    EXPECT_EQ(stack_index(own) > stack_index(other), c.raised);
    EXPECT_EQ(stack_index(added), int32_t(window_stack().size()) - 1);
    EXPECT_EQ(server_area().entry(1)->display_state, 1);  // on top: nothing left to raise
    make_resource_current(forms);
  }
}

// With flag 296 the first window fills its monitor when it could be
// resized or maximised, and has no buttons that would undo that.
TEST_F(FormDraw, ALoneWindowInFullScreenModeOpensMaximisedWithoutButtons) {
  set_state_flag(296);
  const int16_t buttons = kMinimiseButton | kMaximiseButton | kTitle;
  struct Case {
    const char* what;
    int16_t elements;
    bool second;
    bool maximised;
  } cases[] = {
      {"with a maximise button", buttons, false, true},
      {"resizable by a size box", kSizeBox | kMinimiseButton | kTitle, false, true},
      {"neither", kMinimiseButton | kTitle, false, false},
      {"a second window", buttons, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (window_rec& w : window_stack()) free_window_members(&w);
    window_stack().resize(1);
    task_forms(1) = TaskForms{};
    if (c.second) {
      ASSERT_GT(open(window_tree(0, 0, 100, 80)), 0);
    }
    const int32_t tree = framed_tree(100, c.elements);
    const int32_t window = open(tree);
    ASSERT_GT(window, 0);
    EXPECT_EQ((head(tree)->attr & 0x40) != 0, c.maximised);
    if (c.maximised) {
      EXPECT_EQ(head(tree)->elements & (kMinimiseButton | kMaximiseButton), 0);
      EXPECT_EQ(areas_of(window).rect[kAreaObject].w, 800);
    } else if (c.elements & kMaximiseButton) {
      EXPECT_TRUE(head(tree)->elements & kMaximiseButton);
    }
  }
}

// A window opened beside a modal window gives the focus back to it, unless
// the modal window owns it or the caller's own process owns it.
TEST_F(FormDraw, AModalWindowTakesTheFocusBackFromWindowsOpenedBesideIt) {
  run_task_as(1);
  const int32_t modal = open(window_tree(100, 100, 200, 120), -1, kFormModal);
  ASSERT_GT(modal, 0);
  clear_state_flag(kFlagModalOpen);
  const int32_t own = open(window_tree(400, 100, 100, 80), -1, 0, 2);
  const int32_t foreign = open(window_tree(500, 100, 100, 80), -1, 0, 3);
  ASSERT_GT(own, 0);
  ASSERT_GT(foreign, 0);
  struct Case {
    const char* what;
    int32_t owner;
    bool serving;
    bool refocused;
  } cases[] = {
      {"no owner", -1, true, true},
      {"owned by another program's window", foreign, true, true},
      {"owned by the caller's own window", own, true, false},
      {"owned by a window while no request is served", own, false, true},
      {"owned by the modal window", modal, true, false},
  };
  int32_t x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form_open_calls().clear();
    serving_states().executing = c.serving;
    const int32_t tree = window_tree(x += 20, 300, 60, 40);
    ASSERT_GT(open(tree, c.owner, c.owner == -1 ? 0 : kFormOwner, 2), 0);
    serving_states().executing = false;
    clear_state_flag(kFlagModalOpen);
    EXPECT_EQ(calls_named("refocus_modal_window").size(), c.refocused ? 1u : 0u);
  }
}

// A window that takes its task's focus but lands below a window of its own
// process group (here below a modal window) leaves the task's focused window
// as it was; below another program's window it becomes the focused one.
TEST_F(FormDraw, AWindowBelowItsOwnGroupDoesNotBecomeTheTasksFocusedWindow) {
  // Idle processes of this test stand for the programs: task 3 started
  // tasks 1 and 2, task 4 is a program of its own.
  struct IdlePrograms {
    pid_t pid[3] = {-1, -1, -1};
    ~IdlePrograms() {
      for (pid_t p : pid)
        if (p > 0) kill(p, SIGKILL), waitpid(p, nullptr, 0);
    }
  } idle;
  for (pid_t& p : idle.pid) {
    p = fork();
    if (p == 0)
      for (;;) pause();
    ASSERT_GT(p, 0);
  }
  const pid_t* programs = idle.pid;
  struct Task {
    int32_t task, pid, parent;
  } tasks[] = {{1, getpid(), programs[1]}, {2, programs[0], programs[1]}, {3, programs[1], -1}, {4, programs[2], -1}};
  for (const Task& t : tasks) {
    run_task_as(t.task, t.pid);
    server_area().entry(t.task)->parent = t.parent;
  }
  struct Case {
    const char* what;
    int32_t opener;
    bool new_one_focused;
  } cases[] = {
      {"the modal window's own task", 1, false},
      {"a program started by the same parent", 2, false},
      {"another program", 4, true},
  };
  int32_t x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t modal = open(window_tree(x += 20, 300, 100, 80), -1, kFormModal, 1);
    ASSERT_GT(modal, 0);
    clear_state_flag(kFlagModalOpen);
    const int32_t before = task_forms(c.opener).focused;
    const int32_t below = open(window_tree(x, 500, 100, 80), -1, 0, c.opener);
    ASSERT_GT(below, 0);
    ASSERT_LT(stack_index(below), stack_index(modal));
    EXPECT_EQ(record(below)->focus_state, 1);
    EXPECT_EQ(task_forms(c.opener).focused, c.new_one_focused ? below : before);
    for (int32_t task : {1, c.opener}) close_task_windows(task);
    ASSERT_EQ(window_stack().size(), 2u);
  }
}

// The target of the drawing state: a window drawn again in place stays the
// target even when its task has another window above it; a new window of a
// task without windows is not taken for covered.
TEST_F(FormDraw, TheWindowDrawnIsTheTarget) {
  const int32_t lower_tree = window_tree(100, 100, 200, 120);
  const int32_t lower = open(lower_tree);
  ASSERT_GT(open(window_tree(150, 150, 200, 120)), 0);
  drawing_state().covered_window = 1;
  EXPECT_EQ(diff_draw(lower_tree, 1), 0);
  EXPECT_EQ(drawing_state().target_window_index, stack_index(lower));

  drawing_state().covered_window = 1;
  const int32_t first = open(window_tree(300, 100, 100, 80), -1, 0, 2);
  ASSERT_GT(first, 0);
  EXPECT_EQ(drawing_state().covered_window, 0);
  EXPECT_EQ(drawing_state().target_window_index, stack_index(first));
}

// A window with a private style record keeps none of its frame elements
// but the menu flag: nothing of the shared style's buttons is drawn for it.
TEST_F(FormDraw, APrivateStyleKeepsOnlyTheMenuFlag) {
  const int32_t tree = window_tree(100, 100, 200, 120);
  obj_rec* h = head(tree);
  ASSERT_TRUE(h);
  h->design = 255;
  h->elements = int16_t(0x2004 | 0x0002);
  ASSERT_GT(open(tree), 0);
  EXPECT_EQ(h->elements & ~0x1000, 0);
}

}  // namespace
