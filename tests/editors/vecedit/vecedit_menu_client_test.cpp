// The context menu's entries as the server holds them in tree 12, the
// clipboard another process reads, and the editor modes with their animation
// rows, against a real server on the memory display with the editor's form.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editors/vecedit/vecedit_canvas.h"
#include "editors/vecedit/vecedit_edit.h"
#include "editors/vecedit/vecedit_file.h"
#include "editors/vecedit/vecedit_menu.h"
#include "editors/vecedit/vecedit_ops.h"
#include "editors/vecedit/vecedit_payload.h"
#include "editors/vecedit/vecedit_rows.h"
#include "editors/vecedit/vecedit_send.h"
#include "library/Sarvint9.h"
#include "library/core/heap.h"
#include "library/vectors/graphic.h"
#include "tests/editors/vecedit/bmp24.h"
#include "tests/editors/vecedit/vecedit_server.h"
#include "tests/editors/vecedit/vecedit_support.h"
#include "tests/server/server_support.h"
#include "tests/support/child.h"
#include "tests/support/file_selector.h"
#include "tests/support/fixtures.h"

using namespace qe::vecedit;
using qe::vecedit::test::el;
using qe::vecedit::test::List;

namespace {

constexpr int M = kMarked;
constexpr int kDeleteEntryObject = 202;  // tree 12

// Another client reads the clipboard: the exit code is the element count of
// the vector object it holds, 100 + a reason when it holds none.
QE_CHILD(clipboard_reader) {
  if (qe::test::connect_as("clipreader") < 1) return 101;
  long size = 0;
  void* data = qe_get_data(-8, -1, 6, nullptr, &size);
  int result = 102;
  if (data && size > 0) {
    vector_object* o = qe_vector_object_structur_get(data, size);
    result = o && o->list_count >= 1 && o->lists ? o->lists[0].count : 103;
    if (o) qe_vector_object_free(o);
  }
  if (data) qe_free(data);
  qe_deinit_appl();
  return result;
}

class VecEditMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(qe::vecedit::test::serve_as_vecedit("vecmenu", &server_));
    send_state() = SendState{};
    group_edit() = GroupEdit{};
    clear_undo(undo_stack());
  }
  void TearDown() override {
    if (vecedit_editor_mode() == 2) {
      List none({});
      vecedit_set_mode(none.s, 1);
    }
    drop_test_copy();
    clear_undo(undo_stack());
    clear_undo(redo_stack());
    send_state() = SendState{};
    group_edit() = GroupEdit{};
    qe_deinit_appl();
    server_.reset();
    unsetenv("QEDISPLAY");
  }
  struct Entry {
    int text, icon;
    bool on;
  };
  // An entry as tree 12 holds it: its text (icon codes first) and state.
  static void expect_entry(int object, const Entry& e, const std::string& what) {
    char16_t want[300] = {};
    int at = e.icon ? qe_make_text_iconW(reinterpret_cast<qe_wchar*>(want), 16, 0, e.icon) : 0;
    qe_get_textW(-2, e.text, reinterpret_cast<qe_wchar*>(want + std::max(at, 0)), 0);
    char16_t got[300] = {};
    qe_get_textW(kMenuTree, object, reinterpret_cast<qe_wchar*>(got), 0);
    EXPECT_EQ(std::u16string(got), std::u16string(want)) << what << ": text of " << object;
    EXPECT_EQ((qe_get_handling(kMenuTree, object) & QE_SELECTABLE) != 0, e.on) << what << ": state of " << object;
  }
  static void expect_menu(const Entry (&entries)[4], const std::string& what) {
    static constexpr int kObjects[] = {kEntryA, kEntryB, kEntryC, kEntryD};
    for (int i = 0; i < 4; ++i) expect_entry(kObjects[i], entries[i], what);
  }
  std::unique_ptr<qe::test::ServerGuard> server_;
};

TEST_F(VecEditMenu, EntriesFollowTheSelection) {
  // One selected figure, the pointer beside it.
  List one({el(kPos, 0, 0), el(kRect | M, 20, 20, 3), el(kPos, 100, 100), el(kRect, 120, 120, 3)});
  one.s.current = 0;
  configure_context_menu(one.s, 300, 300);
  expect_menu({{65, 88, false}, {34, 61, false}, {64, 71, false}, {0, 0, true}}, "one selected");

  // Two selected.
  one[3].code |= M;
  configure_context_menu(one.s, 300, 300);
  expect_menu({{31, 40, true}, {78, 0x801B, false}, {79, 0x801B, false}, {76, 0, true}}, "two selected");

  // The pointer on the current figure: element mode.
  one[3].code &= ~M;
  configure_context_menu(one.s, 0, 10);
  expect_entry(kEntryD, {82, 0, true}, "element mode");

  // Nothing current with a selection: the selection goes.
  one.s.current = -1;
  const ContextMenu m = configure_context_menu(one.s, 300, 300);
  EXPECT_EQ(one[1].code, kRect) << "cleared";
  EXPECT_FALSE(m.entries[3].on);
}

TEST_F(VecEditMenu, PolylineEntriesFollowTheTouchedCorner) {
  // A selected polyline; its last corner is a curve point.
  List line({el(kPosPolyline, 0, 0), el(kLine | M, 100, 0), el(kLine | M, 100, 100, 0, kCurve)});
  line.s.current = 0;
  struct Case {
    const char* what;
    int x, y, point;
    Entry b, c;
  };
  const Case cases[] = {
      {"on a curve corner", 100, 100, 2, {64, 71, true}, {33, 0x801C, true}},
      {"on a plain corner", 100, 0, 1, {63, 72, true}, {33, 0x801C, true}},
      {"on the first point", 0, 0, 0, {63, 72, true}, {33, 0x801C, true}},
      {"corner point of another figure", 100, 0, 7, {34, 61, true}, {33, 0x801C, true}},
      {"on a segment", 50, 0, 1, {34, 61, true}, {33, 0x801C, false}},
  };
  for (const Case& c : cases) {
    line.s.polygon_point = c.point;
    configure_context_menu(line.s, c.x, c.y);
    expect_entry(kEntryA, {65, 87, true}, c.what);
    expect_entry(kEntryB, c.b, c.what);
    expect_entry(kEntryC, c.c, c.what);
  }
  // A closed polyline offers to open it; with one segment there is no corner to remove.
  List closed({el(kPosPolyline, 0, 0, 0, kFigureOption), el(kLine | M, 100, 0)});
  closed.s.current = 0;
  closed.s.polygon_point = 1;
  configure_context_menu(closed.s, 100, 0);
  expect_entry(kEntryA, {66, 88, true}, "closed");
  expect_entry(kEntryC, {0, 0x801C, true}, "one segment");
}

TEST_F(VecEditMenu, AGroupIsEnteredFromItsMenu) {
  List list({el(kGroupStart, 0, 0), el(kPos, 0, 0), el(kRect, 20, 20, 3), el(kPos, 50, 50), el(kRect, 70, 70, 3),
             el(kGroupEnd, 70, 70)});
  list[0].code = kMarkedGroup;
  list.s.current = 0;
  list.s.object = new_object_header(200, 200);
  vecedit_layout_canvas(list.s, 100);
  configure_context_menu(list.s, 150, 150);
  expect_menu({{77, 41, true}, {78, 0x801B, true}, {79, 0x801B, false}, {76, 0, true}}, "group, nothing below");
  const ContextMenu over = configure_context_menu(list.s, 0, 10);
  expect_entry(kEntryC, {79, 0x801B, true}, "a member below the pointer");
  run_menu_entry(list.s, over, kEntryC, 0, 10);
  EXPECT_TRUE(group_edit().on);
  EXPECT_EQ(group_edit().index, 1) << "the member under the pointer";
  // The member is selected: a marked group would hide its members from the hit test.
  EXPECT_EQ(list[0].code, kGroupStart);
  EXPECT_EQ(list[2].code, kRect | M);
  EXPECT_EQ(list[4].code, kRect);
  const SendState& sent = send_state();
  ASSERT_GT(sent.last.size(), static_cast<size_t>(sent.frame_sent));
  EXPECT_EQ(sent.last[static_cast<size_t>(sent.frame_sent)].code & 0x80, 0x80) << "the edited group is sent marked";
  qe_vector_object_free(list.s.object);
}

// The choice popup of an entry in element mode, played by events queued to
// this process: the element under the pointer, or the selection.
TEST_F(VecEditMenu, DeleteThroughTheChoicePopup) {
  constexpr int kKey = -26, kUpKey = 0x148, kDownKey = 0x150, kReturnKey = 13, kEscapeKey = 27;
  const auto key = [](int word) {
    Qe_event ev;
    std::memset(&ev, 0xff, sizeof ev);
    ev.object = kKey;
    ev.button = word;
    ev.from = getpid();
    return qe_send_task_event_ext(getpid(), &ev);
  };
  struct Case {
    const char* what;
    std::vector<int> keys;  // after the entry
    int32_t left;           // x of the figure left, 0 for both
  };
  const Case cases[] = {
      {"Return takes the element under the pointer", {kReturnKey}, 0},
      {"Down, Return takes the selection", {kDownKey, kReturnKey}, 100},
      {"Down, Up, Return: the element again", {kDownKey, kUpKey, kReturnKey}, 0},
      {"Escape leaves the popup, a key the menu", {kEscapeKey, kEscapeKey}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first figure is selected and current; the pointer is on the second.
    List list({el(kPos, 0, 0), el(kRect | M, 20, 20, 3), el(kPos, 100, 100), el(kRect, 120, 120, 3)});
    list.s.current = 0;
    ASSERT_GE(qe_send_task_event(getpid(), kDeleteEntryObject), 0);
    for (int k : c.keys) ASSERT_GE(key(k), 0);
    vecedit_context_menu(list.s, 100, 110);
    if (c.left < 0) {
      EXPECT_EQ(list.s.count, 4) << "nothing deleted";
      continue;
    }
    ASSERT_EQ(list.s.count, 2);
    EXPECT_EQ(list[0].value1, c.left == 0 ? 0 : 100) << "the other figure stays";
  }
}

TEST_F(VecEditMenu, TestModeTurnsEveryEntryOff) {
  List list({el(kPos, 0, 0), el(kRect | M, 20, 20, 3), el(kPos, 100, 100), el(kRect | M, 120, 120, 3)});
  list.s.current = 0;
  vecedit_set_mode(list.s, 2);
  list[1].code |= M;
  list[3].code |= M;
  const ContextMenu m = configure_context_menu(list.s, 300, 300);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(m.entries[i].on) << i;
  EXPECT_EQ(qe_get_handling(kMenuTree, kEntryA) & QE_SELECTABLE, 0);
}

TEST_F(VecEditMenu, AnotherProcessReadsTheCopiedFigures) {
  List list({el(kPos, 10, -10), el(kRect | M, 30, -30, 3), el(kPos, 50, -50), el(kLine, 60, -60)});
  vecedit_copy(list.s);
  EXPECT_NE(qe_get_handling(0, kPasteItem) & QE_SELECTABLE, 0);
  EXPECT_NE(qe_get_handling(kMenuTree, kMenuPaste) & QE_SELECTABLE, 0);
  const pid_t reader = qe::test::spawn_child("clipboard_reader");
  ASSERT_GT(reader, 0);
  EXPECT_EQ(qe::test::exit_code(qe::test::wait_child(reader, 30000)), 2) << "the selected figure alone";
}

TEST_F(VecEditMenu, MergingAWorkFileOfAnotherWriterChangesNothing) {
  qe::test::TempDir dir;
  const std::string folder = dir.file("temp");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  auto write = [&](const std::string& name, int flags) {
    vector_object* o = new_object_header(100, 100);
    o->attributes = flags;
    o->lists[0].elements = vecedit_alloc_elements(2);
    o->lists[0].elements[0] = el(kPos, 5, -5);
    o->lists[0].elements[1] = el(kRect, 9, -9, 4);
    o->lists[0].count = 2;
    const std::string path = folder + "/" + name;
    const std::u16string wide(path.begin(), path.end());
    EXPECT_GT(qe_vector_object_saveW(wide.c_str(), o, 0), 0);
    qe_vector_object_free(o);
    return wide;
  };
  List list({el(kPos, 1, -1), el(kLine | M, 2, -2)});
  const std::u16string foreign = write("a.qvo", 0x100), own = write("b.qvo", 0x10000100);
  EXPECT_EQ(vecedit_merge(list.s, foreign.c_str(), -1, nullptr), 0);
  EXPECT_EQ(list.s.count, 2);
  EXPECT_EQ(list[1].code, kLine | M);
  EXPECT_EQ(undo_stack().count, 0);
  EXPECT_EQ(vecedit_merge(list.s, u"/nonexistent/temp/c.qvo", -1, nullptr), 0);
  EXPECT_EQ(list.s.count, 2);
  ASSERT_EQ(vecedit_merge(list.s, own.c_str(), -1, nullptr), 1);
  ASSERT_EQ(list.s.count, 4);
  EXPECT_EQ(list[3].code, kRect | M) << "the merged figure is selected";
  EXPECT_EQ(list[2].value1, 5);
  EXPECT_EQ(undo_stack().count, 1);

  // Onto a movable group: the file's figures replace the group's contents,
  // their corner on the group's point, counted from it.
  List group({el(kGroupStart, 100, -100), el(kSurroundingBox, 51, 51), el(kPos, 0, 0, 0, kRelative),
              el(kRect, 50, 50, 3, kRelative), el(kGroupEnd, 150, -50), el(kPos, 300, -300), el(kLine, 310, -310)});
  group.s.current = 0;
  ASSERT_EQ(vecedit_merge(group.s, own.c_str(), 0, nullptr), 1);
  std::string got;
  for (const vector_element& e : group.elements())
    got += std::to_string(e.code) + ":" + std::to_string(e.value1) + "," + std::to_string(e.value2) + "/" +
           std::to_string(e.p2) + " ";
  ASSERT_EQ(group.s.count, 7) << got;
  EXPECT_EQ(group[0].code, kMarkedGroup) << got;
  EXPECT_EQ(group[1].code, kSurroundingBox);
  // The merged size (max - min + 1 = 5) and one more.
  EXPECT_EQ(group[1].value1, 6) << got;
  EXPECT_EQ(group[1].value2, 6) << got;
  EXPECT_EQ(kind_of(group[2]), kPos);
  EXPECT_EQ(kind_of(group[3]), kRect);
  for (int i : {2, 3}) EXPECT_TRUE(group[i].p2 & kRelative) << i;
  EXPECT_EQ(group[2].value1, 0) << got;
  EXPECT_EQ(group[3].value1, 4) << got;
  EXPECT_EQ(std::abs(group[2].value2 - group[3].value2), 4) << got;
  EXPECT_EQ(std::min(group[2].value2, group[3].value2), 0) << got;
  EXPECT_EQ(group[4].code, kGroupEnd);
  EXPECT_EQ(group[5].value1, 300) << "the figure outside the group stays";
  EXPECT_EQ(group[6].value1, 310);
}

TEST_F(VecEditMenu, TestModeRowsAndTheSelectionComingBack) {
  List list({el(kAnimationReference, int32_t(0x0000000A), 3, 0, 1, 1), el(kName, payload_text("level")),
             el(kAnimationReference, int32_t(0x00000014), 5, 0, 1, 2), el(kName, payload_text("speed")),
             el(kAnimationReference, int32_t(0x00000064), 7, 0, 1, 3), el(kName, payload_text("flow")),
             el(kPos, 0, 0), el(kRect | M, 20, 20, 3)});
  vecedit_set_mode(list.s, 1);
  vecedit_set_mode(list.s, 2);
  EXPECT_EQ(vecedit_editor_mode(), 2);
  EXPECT_EQ(list[7].code, kRect) << "no selection is shown while testing";
  const std::vector<AnimationRow>& rows = animation_rows();
  ASSERT_GE(rows.size(), 3u);
  int previous_y = 0;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(rows[i].flags & 0x100);
    int x = 0, y = 0, w = 0, h = 0;
    ASSERT_GE(qe_get_obj_size(0, rows[i].name, &x, &y, &w, &h), 0);
    if (i > 0) {
      EXPECT_EQ(std::abs(y - previous_y), 60) << "rows 60 pixels apart";
    }
    previous_y = y;
    char text[64] = {};
    qe_get_textA(0, rows[i].name, text, 0);
    EXPECT_STREQ(text, i == 0 ? "level" : i == 1 ? "speed" : "flow");
  }
  for (int tool : {13, 14, 21}) EXPECT_EQ(qe_get_handling(0, tool) & QE_SELECTABLE, 0) << tool;
  vecedit_set_mode(list.s, 1);
  EXPECT_EQ(list[7].code, kRect | M) << "the marks come back when nothing changed";
  for (int tool : {13, 14, 21}) EXPECT_NE(qe_get_handling(0, tool) & QE_SELECTABLE, 0) << tool;

  // A change while testing: the marks stay off.
  vecedit_set_mode(list.s, 2);
  list[7].value1 = 25;
  vecedit_set_mode(list.s, 1);
  EXPECT_EQ(list[7].code, kRect);
}

// The file manager's selector answering QE_TEST_ANSWER.
QE_CHILD(picture_selector) {
  if (qe::test::connect_as("VarnokMan") < 1) return 40;
  qe::test::answer_selector(qe::test::selector_slot(argc, argv), std::getenv("QE_TEST_ANSWER"), -1);
  qe_deinit_appl();
  return 0;
}

class VecEditPicture : public VecEditMenu {
 protected:
  void SetUp() override {
    path_ = std::make_unique<qe::test::PathFront>(dir_.file("bin"));
    VecEditMenu::SetUp();
  }
  void TearDown() override {
    VecEditMenu::TearDown();
    path_.reset();
  }
  void choose(const std::string& file) {
    ASSERT_TRUE(
        qe::test::install_selector(dir_.file("bin"), server_->display(), dir_.path(), file, "picture_selector"));
  }
  qe::test::TempDir dir_;
  std::unique_ptr<qe::test::PathFront> path_;
};

TEST_F(VecEditPicture, AChosenPictureBecomesAFigure) {
  const std::string picture = dir_.file("p.bmp");
  ASSERT_TRUE(qe::test::write_file(picture, qe::test::bmp24(8, 4)));
  List list({el(kPos, 0, 0), el(kRect, 20, 20, 3)});
  // Nothing chosen, or a file that cannot be read: the list and the undo stack stay.
  for (const std::string& answer : {std::string(), dir_.file("missing.bmp")}) {
    SCOPED_TRACE(answer);
    choose(answer);
    vecedit_insert_picture(list.s);
    EXPECT_EQ(list.s.count, 2);
    EXPECT_EQ(undo_stack().count, 0);
  }
  choose(picture);
  vecedit_insert_picture(list.s);
  ASSERT_EQ(list.s.count, 7);
  EXPECT_EQ(undo_stack().count, 1);
  EXPECT_EQ(kind_of(list[2]), kPos);
  EXPECT_EQ(list[2].value2, -3) << "the picture's height above the origin";
  EXPECT_EQ(kind_of(list[5]), kBitmapBox);
  EXPECT_EQ(list[5].value1, 7) << "its width";
  ASSERT_EQ(kind_of(list[6]), kBitmapMem);
  EXPECT_GE(list[6].value1, 0) << "an index into the image table";
  EXPECT_EQ(list[6].value2, static_cast<int32_t>(qe::test::bmp24(8, 4).size()));
}

}  // namespace
