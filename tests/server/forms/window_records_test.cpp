// Window records after the open: regeneration, embedded children kept on
// their placeholders, geometry updates, the windows grouped with a window,
// the per-task list of handled windows and the desktop notification.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "library/core/heap.h"
#include "server/core/pointer_grab.h"
#include "server/core/request_loop.h"
#include "server/core/tasks.h"
#include "server/win32/cursors.h"
#include "tests/server/forms/form_open_fixture.h"
// The client's event record after the server's headers: its macros would rename their names.
#include "library/events/events.h"

using namespace qe;
using namespace qe::test;

namespace {

class WindowRecords : public FormOpen {
 protected:
  void name_task(int32_t task, const char16_t* name) {
    task_entry* e = server_area().entry(task);
    std::memset(e->name, 0, sizeof e->name);
    std::memcpy(e->name, name, std::char_traits<char16_t>::length(name) * sizeof(char16_t));
    run_task_as(task);  // alive, so that its queue takes events
  }
  // The events queued for the task, and the code (tree and code share the
  // first word of the short form) and kind of the first.
  int32_t queued(int32_t task) { return server_area().module(task)->events.count; }
  std::pair<int32_t, int32_t> first_event(int32_t task) {
    task_module* m = server_area().module(task);
    const raw_event e = raw_event_load(reinterpret_cast<const unsigned char*>(&m->events.fifo) + QE_FIFO_HEADER_SIZE);
    return {int16_t(e.w[0] & 0xffff), e.w[2]};
  }
};

TEST_F(WindowRecords, RegenerationAsATable) {
  const int32_t tree = window_tree(100, 100, 200, 120, 2);
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  const int32_t index = stack_index(window);
  struct Case {
    const char* what;
    int32_t x, y, w, h;
    size_t objects_drawn;
  } cases[] = {
      {"whole window by difference drawing", -1, -1, -1, -1, 2},
      {"width 0: the window's rectangle", 0, 0, 0, 50, 2},
      {"height 0: the window's rectangle", 0, 0, 50, 0, 2},
      {"a rectangle around the first text", 100, 199, 40, 10, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form_open_calls().clear();
    const int32_t saved_error = error_word = 0x01020304;
    EXPECT_EQ(regenerate_window(index, c.x, c.y, c.w, c.h), 0);
    EXPECT_EQ(error_word, saved_error);
    EXPECT_EQ(calls_named("obj_draw").size(), c.objects_drawn);
    EXPECT_EQ(drawing_state().clip_limit_on, 0);
  }
  // A window of zero width, and one being closed, are left alone.
  form_open_calls().clear();
  window_stack()[size_t(index)].w = 0;
  EXPECT_EQ(regenerate_window(index, 0, 0, 0, 0), 0);
  window_stack()[size_t(index)].w = 200;
  window_stack()[size_t(index)].focus_state = 2;
  EXPECT_EQ(regenerate_window(index, 0, 0, 0, 0), 0);
  obj_rec* saved_tree = window_stack()[size_t(index)].tree;
  window_stack()[size_t(index)].tree = reinterpret_cast<obj_rec*>(intptr_t(64));
  EXPECT_EQ(regenerate_window(index, -1, -1, -1, -1), 0);
  window_stack()[size_t(index)].tree = saved_tree;
  EXPECT_EQ(regenerate_window(int32_t(window_stack().size()) + 3, 0, 0, 0, 0), 0);
  EXPECT_TRUE(calls_named("obj_draw").empty());
}

TEST_F(WindowRecords, ChildrenFollowTheirPlaceholders) {
  const int32_t parent_tree = window_tree(100, 100, 300, 200, 2);
  const int32_t parent = open(parent_tree);
  // Embedded windows have no frame: their rectangle is their client area.
  theme_style(4)->word[1] = 0;
  const int32_t child_tree = window_tree(0, 0, 80, 40);
  head(child_tree)->attr |= 0x800;
  head(child_tree)->elements = 0;
  const int32_t child = open(child_tree);
  ASSERT_GT(parent, 0);
  ASSERT_GT(child, 0);
  obj_rec* holder = find_obj(parent_tree, text_number(parent_tree, 0));
  obj_rec* grown = find_obj(parent_tree, text_number(parent_tree, 1));
  holder->width = 80, holder->height = 40;
  record(parent)->children.push_back({child, holder->name, 0});
  move_child_windows(record(parent));
  const int32_t x = record(child)->x, y = record(child)->y;

  holder->x += 10;
  form_open_calls().clear();
  move_child_windows(record(parent));
  EXPECT_EQ(record(child)->x, x + 10);
  EXPECT_EQ(record(child)->y, y);
  EXPECT_TRUE(calls_named("obj_draw").empty());  // moved only, not redrawn

  record(parent)->children[0].object = grown->name;
  grown->width = 50, grown->height = 20;
  move_child_windows(record(parent));
  const auto redrawn = calls_named("obj_draw");  // resized: drawn anew
  ASSERT_FALSE(redrawn.empty());
  EXPECT_EQ(redrawn[0].args[0], text_number(child_tree, 0));
  EXPECT_EQ(record(child)->w, 50);

  remove_child_window(child);
  EXPECT_TRUE(record(parent)->children.empty());
}

TEST_F(WindowRecords, AMaximisedTreeIsShownMaximisedAfterAGeometryUpdate) {
  const int32_t tree = window_tree(100, 100, 200, 120);
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  form_open_calls().clear();
  head(tree)->attr |= 0x40;
  EXPECT_EQ(update_window_geometry(head(tree)), 0);
  const auto shows = calls_named("show");
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0].args[1], int64_t(platform::ShowCommand::Maximize));
  EXPECT_EQ(update_window_geometry(head(window_tree(0, 0, 10, 10))), -1);  // shown nowhere
}

// Under a platform caption the record holds the client area; a tree with a
// themed frame adds its style's caption, unless a menu bar was attached.
TEST_F(WindowRecords, APlatformCaptionedRecordAddsTheThemedCaption) {
  const int32_t tree = window_tree(100, 100, 200, 120);
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  head(tree)->structur = 4;
  struct Case {
    const char* what;
    int16_t elements;
    bool menu_bar;
    int32_t caption;  // the style's caption height word
    int32_t added;
  } cases[] = {
      {"themed frame", 0x1000, false, 18, 18},
      {"no themed frame", 0, false, 18, 0},
      {"a menu bar was attached", 0x1000, true, 18, 0},
      {"a style without caption", 0x1000, false, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    head(tree)->elements = c.elements;
    theme_style(4)->word[32] = c.caption;
    set_state_flag(14);
    if (c.menu_bar) set_state_flag(13);
    EXPECT_EQ(update_window_geometry(head(tree)), 0);
    clear_state_flag(13);
    clear_state_flag(14);
    const window_rec* w = record(window);
    const QeRect client = static_cast<const area_rec*>(w->area_record)->rect[kAreaClient];
    EXPECT_EQ(w->y, client.y);
    EXPECT_EQ(w->w, client.w);
    EXPECT_EQ(w->h, client.h + c.added);
  }
}

// A redraw lets the pointer capture go for the drawing and takes it back,
// except from the window of the task that grabbed the pointer; the pointer
// shape of before is set again.
TEST_F(WindowRecords, ARedrawSetsTheCaptureAsideAndPutsThePointerShapeBack) {
  struct Lost : platform::EventSink {
    int count = 0;
    void on_event(const platform::Event& e) override { count += e.type == platform::EventType::CaptureLost; }
  };
  const int32_t tree = window_tree(100, 100, 200, 120);
  const int32_t window = open(tree);
  ASSERT_GT(window, 0);
  platform::Display* d = screen_state().display.get();
  const int32_t index = stack_index(window);
  struct Case {
    const char* what;
    bool grabbed_by_its_task;
    int lost;
  } cases[] = {
      {"a capture", false, 1},
      {"the capture of the grabbing task's window", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(d->capture_pointer(platform::WindowId(window)));
    Lost before;
    d->deliver_events(before);
    pointer_grab() = {c.grabbed_by_its_task, record(window)->task};
    current_cursor() = 7;
    form_open_calls().clear();
    const window_rec& w = *record(window);
    redraw_window_rect({w.x, w.y, w.w, w.h}, index, 0);
    pointer_grab() = {};
    Lost after;
    d->deliver_events(after);
    EXPECT_EQ(after.count, c.lost);
    EXPECT_EQ(d->capture(), platform::WindowId(window));
    const auto shapes = calls_named("set_cursor_form");
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(shapes.back().args[0], 7);
    d->release_capture();
  }
  current_cursor() = -1;
}

TEST_F(WindowRecords, TheDesktopHearsOfATasksFirstWindowOnly) {
  name_task(5, u"ZuDiveriz");
  name_task(4, u"QeClock");
  const int32_t first = open(window_tree(100, 100, 200, 120), -1, 0, 2);
  ASSERT_GT(first, 0);
  EXPECT_EQ(queued(5), 1);
  EXPECT_EQ(first_event(5), (std::pair<int32_t, int32_t>{kWindowChangesEvent, 13}));
  ASSERT_GT(open(window_tree(300, 100, 100, 80), -1, 0, 2), 0);
  EXPECT_EQ(queued(5), 1);
  ASSERT_GT(open(window_tree(300, 300, 100, 80), -1, 0, 4), 0);
  EXPECT_EQ(queued(5), 1);  // the clock never
  // The desktop itself, and the server, tell nothing.
  set_current_task(5);
  EXPECT_EQ(notify_desktop(2, 14), 0);
  set_current_task(0);
  EXPECT_EQ(notify_desktop(2, 14), 0);
  EXPECT_EQ(queued(5), 1);
  set_current_task(2);
  EXPECT_EQ(notify_desktop(2, 14), 0);
  EXPECT_EQ(queued(5), 2);
}

TEST_F(WindowRecords, GroupedWindowsFollowOwnerChainsAcrossProcesses) {
  const int32_t mine = open(window_tree(100, 100, 200, 120), -1, 0, 2);
  const int32_t other = open(window_tree(300, 100, 100, 80), -1, 0, 3);
  const int32_t alone = open(window_tree(300, 300, 100, 80), -1, 0, 4);
  ASSERT_GT(mine, 0);
  ASSERT_GT(other, 0);
  ASSERT_GT(alone, 0);
  record(other)->parent = mine;   // another process's window owned by mine
  record(alone)->parent = alone;  // a self-owner link
  platform::WindowId out[50];
  ASSERT_EQ(get_task_windows(mine, out, 50), 2);
  EXPECT_EQ(int32_t(out[0]), mine);
  EXPECT_EQ(int32_t(out[1]), other);
  EXPECT_EQ(get_task_windows(mine, out, 1), 1);
  EXPECT_EQ(get_task_windows(alone, out, 50), 1);
  EXPECT_EQ(record(alone)->parent, -1);
  EXPECT_EQ(get_task_windows(12345, out, 50), 0);
}

TEST_F(WindowRecords, AnEmbeddedWindowCountsWithItsHostsWindows) {
  const int32_t host = open(window_tree(100, 100, 200, 120), -1, 0, 2);
  const int32_t embedded = open(window_tree(300, 100, 100, 80), -1, 0, 3);
  ASSERT_GT(host, 0);
  ASSERT_GT(embedded, 0);
  record(embedded)->flags |= 0x12;
  record(embedded)->parent = host;
  platform::WindowId out[50];
  ASSERT_EQ(get_task_windows(embedded, out, 50), 2);
  EXPECT_EQ(int32_t(out[0]), host);
  EXPECT_EQ(int32_t(out[1]), embedded);
}

// Command 14 waits while a form is drawn when its window is grouped with the
// stack's current window.
TEST_F(WindowRecords, ARedrawIsHeldForTheCurrentWindowsGroupOnly) {
  const int32_t mine = open(window_tree(100, 100, 200, 120), -1, 0, 2);
  const int32_t theirs = open(window_tree(300, 100, 100, 80), -1, 0, 3);
  ASSERT_GT(mine, 0);
  ASSERT_GT(theirs, 0);
  drawing_state().target_window_index = stack_index(mine);
  struct Case {
    const char* what;
    int32_t window;
    bool held;
  } cases[] = {
      {"the current window", mine, true},
      {"another task's window", theirs, false},
      {"no window", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memcpy(server_area().arguments(2), &c.window, sizeof c.window);
    EXPECT_EQ(form_redraw_window_of_current_task(2), c.held);
  }
}

TEST_F(WindowRecords, AnEleventhRememberedWindowIsDropped) {
  reset_task_window_list(2);
  reset_task_window_list(3);
  window_rec w;
  w.task = 2;
  for (int32_t k = 1; k <= 11; ++k) {
    w.window = 1000 + k;
    remember_task_window(&w);
  }
  const TaskWindowList* list = task_window_list(2);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->count, 10);
  EXPECT_EQ(list->window[9], 1010);
  EXPECT_EQ(task_window_list(3)->count, 0);
  reset_task_window_list(2);
  EXPECT_EQ(task_window_list(2)->count, 0);
}

TEST_F(WindowRecords, MembersAreFreedAndRefusedPointersKept) {
  window_rec w;
  w.area_record = mem_alloc(256);
  w.members[0] = mem_alloc(16);
  static int32_t not_heap[4];
  w.members[1] = not_heap;  // the heap check refuses it: reported, not freed
  w.children.push_back({5, 1, 0});
  w.attachments.push_back({{1, 2, 3, 4}, mem_alloc(8)});
  testing::internal::CaptureStderr();
  free_window_members(&w);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(w.area_record, nullptr);
  EXPECT_EQ(w.members[0], nullptr);
  EXPECT_EQ(w.members[1], nullptr);
  EXPECT_TRUE(w.children.empty());
  EXPECT_TRUE(w.attachments.empty());
  EXPECT_NE(said.find("Sarvint9: error in free(0x"), std::string::npos) << said;
  free_window_members(nullptr);
}

}  // namespace
