// Edit, new, rename and delete on lines of the designer's window list, with
// the designer's task, its recording window editors and a box answerer
// (designer_tasks.h) on a real server on the memory display.
#include "editors/resed/window_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/resed/editor_tasks.h"
#include "editors/resed/resed_loop.h"
#include "editors/resed/resed_state.h"
#include "editors/resed/tree_codes.h"
#include "editors/resed/window_list.h"
#include "editors/shared/pools/pool_dialog.h"
#include "library/Sarvint9.h"
#include "library/objects/choices.h"
#include "library/objects/object_desc.h"
#include "tests/editors/resed/designer_tasks.h"

namespace {

class WindowOps : public DesignerTasks {
 protected:
  // Any line by the name it shows (section headers and pools too).
  int shown_line(const std::u16string& name, bool rebuild = true) {
    if (rebuild) tree_list_build(1, -1);
    const std::vector<std::u16string>& all = tree_list_lines();
    for (size_t i = 0; i < all.size(); ++i) {
      std::u16string n;
      tree_row_name_of(all[i], &n);
      if (n == name) return static_cast<int>(i);
    }
    return -1;
  }
  std::vector<std::string> trees() {
    CurrentRsc edited(designer().edited_rsc);
    char** names = nullptr;
    const int n = qe_get_tree_defs(nullptr, nullptr, &names);
    std::vector<std::string> out;
    for (int i = 0; names && i < n; ++i) out.emplace_back(names[i] ? names[i] : "");
    name_list_free(names, n);
    return out;
  }
  int tree_of(const std::string& name) {
    const std::vector<std::string> all = trees();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i] == name) return static_cast<int>(i);
    return -1;
  }
  qe::Object window_record(int tree) {
    CurrentRsc edited(designer().edited_rsc);
    qe::Object o{};
    EXPECT_EQ(qe_get_obj_desc(tree, -1, &o), 1) << tree;
    return o;
  }
  // Events the next modal loop of the designer reads first.
  void queue(int code) { ASSERT_GE(qe_send_task_event(qe_getpid(), code), 0); }
};

TEST_F(WindowOps, NamesComparedAndLookedUp) {
  struct Compare {
    std::u16string wide;
    std::string narrow;
    int result;
  } compares[] = {{u"Main", "Main", 0}, {u"Mb", "Ma", 1},        {u"Ma", "Mb", -1},
                  {u"M", "MA", -'A'},  {u"MA", "M", 'A'},        {u"\u00e9t\u00e9", "\xe9t\xe9", 0},
                  {u"\u20ac", "\x80", 0x20AC - 0x80}};
  for (const Compare& c : compares) EXPECT_EQ(wide_ansi_compare(c.wide, c.narrow), c.result) << c.narrow;

  struct Button {
    const char* name;
    int number;
  } buttons[] = {{"QE_OK", -3},       {"QE_CANCEL", -2}, {"QE_CONTINUE", -4}, {"QE_YES", -5},
                 {"QE_NO", -6},       {"OK_BUTTON", 10}, {"qe_ok", -1},       {"NOTHING", -1},
                 {"", -1}};
  for (const Button& b : buttons) EXPECT_EQ(button_number(b.name), b.number) << b.name;
  EXPECT_EQ(name_list_free(nullptr, 3), -1);
}

TEST_F(WindowOps, NamesTheFilesCanCarry) {
  struct Case {
    std::string name;
    bool valid;
  } cases[] = {{"Main2", true},          {"_x", true},           {std::string(200, 'a'), true},
               {std::string(255, 'a'), true}, {std::string(256, 'a'), false}, {"", false},
               {"two words", false},     {"\"quoted\"", false},  {"9lives", false},
               {"line\nbreak", false},   {"caf\xe9", false}};
  for (const Case& c : cases) EXPECT_EQ(is_valid_name(c.name), c.valid) << c.name.substr(0, 20);
}

TEST_F(WindowOps, NewWindowRecordAsTheKindAndGridSay) {
  Designer& d = designer();
  struct Case {
    const char* name;
    int type_switch;
    long grid;
    int structur, width, height;
    uint32_t attr_set, attr_clear;
    bool handle_200;
    int elements;
  } cases[] = {
      {"Grid4", kNewWindowSwitch, 4, 0, 400, 200, 0x22, 0, true, 16},
      {"Grid7", kNewWindowSwitch, 7, 0, 399, 196, 0x22, 0, true, 16},
      {"AskMore", kNewDialogSwitch, 4, 2, 400, 200, 0x22, 0, false, -1},
      {"Kind4", kNewKind4Switch, 3, 4, 399, 198, 0x22, 0, false, -1},
      {"Panel1", kNewPanelSwitch, 4, 0, 400, 200, 0x1022, 0x800, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    d.grid = c.grid;
    d.rsc_modified = false;
    const int tree = window_create(c.type_switch, c.name);
    ASSERT_GE(tree, 0);
    EXPECT_EQ(tree, tree_of(c.name));
    const qe::Object o = window_record(tree);
    EXPECT_EQ(o.structur, c.structur);
    EXPECT_EQ(o.width, c.width);
    EXPECT_EQ(o.height, c.height);
    EXPECT_EQ(o.attr & c.attr_set, c.attr_set);
    EXPECT_EQ(o.attr & c.attr_clear, 0u);
    EXPECT_EQ((o.handle & 0x200) != 0, c.handle_200);
    if (c.elements >= 0) {
      EXPECT_EQ(o.elements, c.elements);
    }
    EXPECT_EQ(o.ext_data[0], c.grid);
    if (c.type_switch == kNewPanelSwitch) {
      EXPECT_EQ(o.ext_data[2], 0xFF);
      EXPECT_EQ(o.ext_data[4] | (o.ext_data[5] << 8), 1380);
      EXPECT_EQ(o.ext_data[7], 0xFF);
    }
    EXPECT_TRUE(d.rsc_modified);
    // The new window is listed and its editor is started on it.
    EXPECT_GE(line_of(qe::resed::widen(c.name)), 0);
    EXPECT_NE(wait_lines("treeed." + std::to_string(tree) + ".args", 1).front().find(" -b=" + std::to_string(tree) + " "),
              std::string::npos);
  }
}

// A grid of 0 from a damaged settings file must not divide by zero.
TEST_F(WindowOps, NewWindowRecordWithoutGridKeepsTheDefaultSize) {
  qe::Object o{};
  new_window_record(o, 0, false, 0);
  EXPECT_EQ(o.width, 400);
  EXPECT_EQ(o.height, 200);
}

// Taken names show dialog 29, malformed ones dialog 10; the answerer sees
// each box once.
TEST_F(WindowOps, RefusedNamesShowAnErrorAndChangeNothing) {
  const std::string names[] = {"Main", "Ask", "OK_BUTTON", "two words", "\"Main\"", std::string(300, 'w')};
  const size_t before = trees().size();
  answer_boxes(0, -3, static_cast<int>(std::size(names)));
  for (const std::string& name : names) {
    SCOPED_TRACE(name.substr(0, 20));
    EXPECT_EQ(window_create(kNewWindowSwitch, name), -1);
  }
  EXPECT_EQ(answerer_result(), 0);
  EXPECT_EQ(lines("boxes").size(), std::size(names));
  EXPECT_EQ(trees().size(), before);
  EXPECT_FALSE(designer().rsc_modified);
}

TEST_F(WindowOps, SectionHeadersOpenTheNewWindowFormWithTheirKind) {
  struct Case {
    std::u16string header;
    int on, off;
  } cases[] = {{u"Windows", kNewWindowSwitch, kNewDialogSwitch}, {u"Dialogs", kNewDialogSwitch, kNewWindowSwitch}};
  const size_t before = trees().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(qe::resed::narrow(c.header));
    const int line = shown_line(c.header);
    ASSERT_GT(line, 0);
    queue(-2);
    ListEvent click;
    click.source = line;
    click.double_click = true;
    window_list_event(click);
    CurrentRsc form(designer().form_rsc);
    EXPECT_GT(qe_get_switch(kNewWindowTree, c.on), 0);
    EXPECT_EQ(qe_get_switch(kNewWindowTree, c.off), 0);
    EXPECT_EQ(qe_get_handling(kNewWindowTree, kNewKind4Switch) & 1, 0);
  }
  EXPECT_EQ(trees().size(), before) << "cancelled";
}

TEST_F(WindowOps, NewWindowFormGivesKindAndName) {
  CurrentRsc form(designer().form_rsc);
  NewWindowForm f;
  f.open(kNewDialogSwitch);
  qe_set_text_unformatedA(kNewWindowTree, kNewWindowName, "Question", 0);
  EXPECT_FALSE(f.event(kNewWindowName));
  EXPECT_TRUE(f.event(-3));
  EXPECT_EQ(f.close(), -3);
  EXPECT_EQ(f.type_switch, kNewDialogSwitch);
  EXPECT_EQ(f.name, "Question");
  const int tree = window_create(f.type_switch, f.name);
  ASSERT_GE(tree, 0);
  EXPECT_EQ(window_record(tree).structur, 2);
  // The form's field starts empty the next time.
  f.open(-1);
  EXPECT_TRUE(f.event(-2));
  EXPECT_EQ(f.close(), -2);
  char text[300] = {};
  qe_get_etextA(kNewWindowTree, kNewWindowName, text, nullptr, nullptr);
  EXPECT_STREQ(text, "");
  EXPECT_GT(qe_get_switch(kNewWindowTree, kNewWindowSwitch), 0);
}

TEST_F(WindowOps, RenameRefusesTakenAndMalformedNamesAndKeepsTheForm) {
  CurrentRsc form(designer().form_rsc);
  RenameForm f;
  EXPECT_FALSE(f.open(shown_line(u"Windows"))) << "a header is no window";
  ASSERT_TRUE(f.open(line_of(u"Main")));
  const std::string refused[] = {"Ask", "Panel", "OK_BUTTON", "new name", "\"Q\"", "9lives"};
  answer_boxes(kNameRefusedDialog, -3, static_cast<int>(std::size(refused)), {f.window});
  for (const std::string& name : refused) {
    SCOPED_TRACE(name.substr(0, 20));
    qe_set_text_unformatedA(kRenameTree, kRenameNew, name.c_str(), 0);
    EXPECT_FALSE(f.event(-3)) << "the form stays";
  }
  EXPECT_EQ(answerer_result(), 0);
  EXPECT_EQ(lines("boxes").size(), std::size(refused));
  qe_set_text_unformatedA(kRenameTree, kRenameNew, "", 0);
  EXPECT_FALSE(f.event(-3)) << "an empty name stays";
  EXPECT_FALSE(designer().rsc_modified);
  EXPECT_EQ(tree_of("Main"), kMainWindowTree);

  qe_set_text_unformatedA(kRenameTree, kRenameNew, "Main2", 0);
  EXPECT_TRUE(f.event(-3));
  f.close();
  EXPECT_TRUE(f.renamed);
  EXPECT_TRUE(designer().rsc_modified);
  EXPECT_EQ(tree_of("Main2"), kMainWindowTree);
  EXPECT_EQ(tree_of("Main"), -1);
  EXPECT_GE(line_of(u"Main2"), 0);
}

TEST_F(WindowOps, RenameCancelledChangesNothing) {
  CurrentRsc form(designer().form_rsc);
  queue(-2);
  EXPECT_EQ(window_rename(line_of(u"Ask")), 0);
  EXPECT_EQ(tree_of("Ask"), 1);
  EXPECT_FALSE(designer().rsc_modified);
}

TEST_F(WindowOps, DeleteOnlyOnYes) {
  struct Case {
    int answer;
    bool gone;
  } cases[] = {{-6, false}, {-5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    answer_boxes(kConfirmDeleteDialog, c.answer, 1);
    EXPECT_EQ(window_delete(line_of(u"Start"), kDeleteWindow), c.gone ? 1 : 0);
    EXPECT_EQ(answerer_result(), 0);
    EXPECT_EQ(tree_of("Start") == -1, c.gone);
    EXPECT_EQ(line_of(u"Start") == -1, c.gone);
    EXPECT_EQ(designer().rsc_modified, c.gone);
  }
  EXPECT_EQ(lines("boxes").size(), 2u);
}

TEST_F(WindowOps, DeleteKeyAsksAsTheButtonDoes) {
  loop_state().line = line_of(u"Ask");
  answer_boxes(kConfirmDeleteDialog, -6, 2);
  Qe_event key{};
  key.object = kWindowList;
  key.button = 127;
  EXPECT_TRUE(resed_dispatch(-26, key));
  EXPECT_TRUE(resed_dispatch(50, Qe_event{}));
  EXPECT_EQ(answerer_result(), 0);
  EXPECT_EQ(lines("boxes").size(), 2u);
  EXPECT_EQ(tree_of("Ask"), 1);
}

TEST_F(WindowOps, DeleteEndsTheEditorFirstAndWaitsForItsTask) {
  ASSERT_EQ(window_edit(line_of(u"Main")), 0);
  wait_lines("treeed.3.args", 1);
  const int32_t pid = designer().editors[0].task;
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(qe::test::poll_for([&] { return qe_is_task(pid) != -1; }, 60s));
  answer_boxes(kConfirmDeleteDialog, -5, 1);
  EXPECT_EQ(window_delete(line_of(u"Main"), kDeleteWindow), 1);
  EXPECT_EQ(answerer_result(), 0);
  EXPECT_EQ(lines("treeed.3.events").back(), "-8 -8");
  EXPECT_EQ(qe_is_task(pid), -1) << "deleted only after the editor left";
  EXPECT_EQ(tree_of("Main"), -1);
  EXPECT_EQ(line_of(u"Main"), -1);
  EXPECT_EQ(used_slots(), 0);
}

TEST_F(WindowOps, EditorThatStaysKeepsItsWindow) {
  setenv("QE_TEST_EDITOR_STAYS", "1", 1);
  ASSERT_EQ(window_edit(line_of(u"Main")), 0);
  wait_lines("treeed.3.args", 1);
  const int32_t pid = designer().editors[0].task;
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(qe::test::poll_for([&] { return qe_is_task(pid) != -1; }, 60s));
  answer_boxes(kConfirmDeleteDialog, -5, 1);
  EXPECT_EQ(window_delete(line_of(u"Main"), kDeleteWindow), 0);
  EXPECT_EQ(answerer_result(), 0);
  EXPECT_EQ(wait_lines("treeed.3.events", 1).back(), "-8 -8");
  EXPECT_EQ(tree_of("Main"), kMainWindowTree);
  EXPECT_GE(line_of(u"Main"), 0) << "back in the list";
  unsetenv("QE_TEST_EDITOR_STAYS");
  kill(pid, SIGKILL);
  qe::test::poll_for([&] { return qe_is_task(pid) == -1; }, 60s);
}

TEST_F(WindowOps, ClosingTheEditorKeepsTheWindowWithoutTheEditorIcon) {
  ASSERT_EQ(window_edit(line_of(u"Main")), 0);
  wait_lines("treeed.3.args", 1);
  tree_list_build(2, -1);
  int line = line_of(u"Main");
  EXPECT_EQ(row_icon_number(line), 70);
  EXPECT_EQ(window_delete(line, kEditorHandBack), 0);
  EXPECT_EQ(wait_lines("treeed.3.events", 1).back(), "-8 -8");
  line = line_of(u"Main");
  ASSERT_GE(line, 0);
  EXPECT_NE(row_icon_number(line), 70);
  EXPECT_EQ(tree_of("Main"), kMainWindowTree);
  EXPECT_EQ(used_slots(), 0);
  EXPECT_FALSE(designer().rsc_modified);
}

TEST_F(WindowOps, PoolLinesOpenThePoolEditorOnTheirPage) {
  designer().show_pools = true;
  struct Case {
    std::u16string label;
    int page;
  } cases[] = {{u"Bitmaps", qe::pools::kBitmapPage}, {u"Fonts", qe::pools::kFontPage},
               {u"Pools", qe::pools::kTextPage}};
  for (const Case& c : cases) {
    SCOPED_TRACE(qe::resed::narrow(c.label));
    const int line = shown_line(c.label);
    ASSERT_GT(line, 0);
    queue(-2);
    window_edit(line);
    CurrentRsc form(designer().form_rsc);
    EXPECT_EQ(qe_get_pos(qe::pools::kPoolTree, qe::pools::kRegister), c.page);
  }
}

TEST_F(WindowOps, ObjectLineStartsTheEditorOfItsWindowOnTheObject) {
  int line = line_of(u"Main");
  ASSERT_GE(line, 0);
  tree_list_toggle(line, -1);
  line = shown_line(u"OK_BUTTON", false);
  ASSERT_GT(line, 0);
  window_edit(line);
  const std::vector<std::string> args = wait_lines("treeed.3.args", 1);
  ASSERT_EQ(args.size(), 1u);
  EXPECT_NE(args.front().find("-b=3 -o=10 "), std::string::npos) << args.front();
}

}  // namespace
