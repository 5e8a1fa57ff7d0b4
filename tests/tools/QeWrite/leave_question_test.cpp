// The question before a text is left, and groups switched only on change.
#include <gtest/gtest.h>

#include <string>

#include "tools/QeWrite/leave_question.h"
#include "tools/QeWrite/text_file.h"
#include "tools/QeWrite/write_input.h"

namespace {

using namespace qe::write;

constexpr int kNone = 0;  // no dialog asked
constexpr int kObjectOpen = 3;

TEST(LeaveQuestion, AnswersAndModes) {
  struct Case {
    Mode mode;
    bool modified;
    int event;
    int answer;
    bool saved;
    int dialog;  // the dialog asked
    Leave leave;
    int event_after;
    bool modified_after;
  };
  const Case cases[] = {
      {Mode::file, false, kEventEnd, kAnswerYes, true, kNone, Leave::go_on, kEventEnd, false},
      {Mode::file, true, kEventClose, kAnswerYes, true, kDialogSaveFile, Leave::go_on, kEventClose, false},
      {Mode::file, true, kEventClose, kAnswerYes, false, kDialogSaveFile, Leave::stay, kEventClose, true},
      {Mode::file, true, kObjectOpen, kAnswerYes, false, kDialogSaveFile, Leave::go_on, kObjectOpen, true},
      {Mode::file, true, kEventClose, kAnswerCancel, true, kDialogSaveFile, Leave::drop_event, kEventClose, true},
      {Mode::file, true, kEventEnd, kAnswerNo, true, kDialogSaveFile, Leave::go_on, kEventClose, true},
      {Mode::file, true, kObjectOpen, kAnswerNo, true, kDialogSaveFile, Leave::go_on, kObjectOpen, true},
      {Mode::module, true, kEventEnd, kAnswerYes, true, kDialogSaveModule, Leave::go_on, kEventEnd, true},
      {Mode::plain_module, true, kEventEnd, kAnswerNo, true, kDialogSaveModule, Leave::go_on, kEventClose, true},
  };
  for (const Case& c : cases) {
    bool modified = c.modified;
    int asked = kNone;
    std::string argument;
    int saves = 0;
    const LeaveAnswer a = ask_before_leaving(
        c.event, c.mode, "/d/a.txt", modified,
        [&](int dialog, std::string_view arg) {
          asked = dialog;
          argument = arg;
          return c.answer;
        },
        [&] {
          ++saves;
          return c.saved;
        });
    const std::string at = std::to_string(&c - cases);
    EXPECT_EQ(asked, c.dialog) << at;
    EXPECT_EQ(argument, c.dialog == kDialogSaveFile ? "/d/a.txt" : "") << at;
    EXPECT_EQ(a.leave, c.leave) << at;
    EXPECT_EQ(a.event, c.event_after) << at;
    EXPECT_EQ(modified, c.modified_after) << at;
    EXPECT_EQ(saves, c.modified && c.answer == kAnswerYes ? 1 : 0) << at;
  }
}

TEST(ObjectGroupSwitch, SendsOnlyOnChange) {
  ObjectGroup g;
  EXPECT_TRUE(g.change(false));  // the first state always goes out
  EXPECT_FALSE(g.change(false));
  EXPECT_TRUE(g.change(true));
  EXPECT_FALSE(g.change(true));
  EXPECT_TRUE(g.change(false));
}

}  // namespace
