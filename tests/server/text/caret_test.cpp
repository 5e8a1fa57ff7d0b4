// The text caret and its blink timer, with the ticks passed in by the test.
#include "server/text/caret.h"

#include <gtest/gtest.h>

#include <memory>

#include "server/core/window_stack.h"
#include "server/forms/standin_form_open.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

class Caret : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("caret"), 0);
    tree_ = make_tree({QE_L_BOX});
    other_ = make_tree({QE_L_BOX}, 1);
    // Position 0 is the desktop; the caret's tree is shown above it.
    window_stack().resize(3);
    window_stack()[1].tree = tree_head(find_obj(other_, 1));
    window_stack()[1].window = 11;
    window_stack()[2].tree = tree_head(field());
    window_stack()[2].window = 12;
    caret_record() = CaretRecord{};
    (void)cursor_blink_at(0, nullptr, kCaretResume);
  }
  void TearDown() override {
    caret_record() = CaretRecord{};
    ObjectModel::TearDown();
  }
  obj_rec* field() { return find_obj(tree_, 0); }
  int32_t start(uint32_t now, int32_t* flag = nullptr) {
    form_open_calls().clear();
    const QeRect at{20, 30, 2, 12};
    const int32_t r = cursor_blink_at(now, field(), kCaretStart, &at, 7, flag);
    form_open_calls().clear();
    return r;
  }
  // The states the caret was drawn in since the start.
  static std::vector<int64_t> drawn() {
    std::vector<int64_t> states;
    for (const FormOpenCall& c : calls_named("draw_caret")) states.push_back(c.args[3]);
    return states;
  }
  int32_t tree_ = -1, other_ = -1;
};

TEST_F(Caret, AStartMakesTheObjectsTreeTheShownOwner) {
  ASSERT_EQ(start(1000), 1);
  const CaretRecord& c = caret_record();
  EXPECT_EQ(c.owner, tree_head(field()));
  EXPECT_TRUE(c.active);
  EXPECT_TRUE(caret_is_shown());
  EXPECT_EQ(c.last_tick, 1000u);
  EXPECT_EQ(c.rect.x, 20);
  EXPECT_EQ(c.rect.h, 12);
  // An object on no window, or no rectangle, starts nothing.
  caret_record() = CaretRecord{};
  const QeRect at{0, 0, 1, 1};
  EXPECT_EQ(cursor_blink_at(0, nullptr, kCaretStart, &at, 0), 0);
  EXPECT_EQ(cursor_blink_at(0, field(), kCaretStart, nullptr, 0), 0);
  EXPECT_FALSE(caret_record().active);
}

TEST_F(Caret, ATickTogglesOnlyWhenMoreThan500msPassed) {
  struct Case {
    uint32_t after;
    bool toggles;
  };
  for (const Case& k : {Case{0, false}, Case{499, false}, Case{500, false}, Case{501, true}, Case{5000, true}}) {
    ASSERT_EQ(start(1000), 1);
    caret_blink_tick(1000 + k.after);
    EXPECT_EQ(!caret_is_shown(), k.toggles) << k.after;
    EXPECT_EQ(drawn(), k.toggles ? std::vector<int64_t>{0} : std::vector<int64_t>{}) << k.after;
  }
  // The tick counts from the toggle: off at 1501, on again only after 2001.
  ASSERT_EQ(start(1000), 1);
  caret_blink_tick(1501);
  caret_blink_tick(2001);
  caret_blink_tick(2002);
  EXPECT_EQ(drawn(), (std::vector<int64_t>{0, 1}));
  // A tick wrapping the 32-bit clock still counts the time between.
  ASSERT_EQ(start(0xFFFFFF00u), 1);
  caret_blink_tick(0x200);
  EXPECT_FALSE(caret_is_shown());
}

TEST_F(Caret, SuspensionFreezesTheBlinkAndToggleNowDoesNotWait) {
  ASSERT_EQ(start(1000), 1);
  EXPECT_EQ(cursor_blink_at(0, nullptr, kCaretSuspend), 0);
  caret_blink_tick(9000);
  EXPECT_TRUE(caret_is_shown());
  EXPECT_EQ(cursor_blink_at(0, nullptr, kCaretResume), 0);
  caret_blink_tick(9000);
  EXPECT_FALSE(caret_is_shown());
  // Mode 3 toggles at once and forgets the list's flag.
  int32_t shown = 1;
  ASSERT_EQ(start(1000, &shown), 1);
  EXPECT_EQ(cursor_blink_at(1001, nullptr, kCaretToggle), 0);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(caret_record().shown_flag, nullptr);
}

TEST_F(Caret, StoppingTakesAShownCaretOffAndClearsTheRecord) {
  struct Case {
    bool shown_first;
    std::vector<int64_t> draws;
  };
  for (const Case& k : {Case{true, {0}}, Case{false, {}}}) {
    int32_t shown = 1;
    ASSERT_EQ(start(1000, &shown), 1);
    shown = k.shown_first;
    EXPECT_EQ(cursor_blink_at(1100, nullptr, kCaretStop), 0);
    EXPECT_EQ(drawn(), k.draws) << k.shown_first;
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(caret_record().owner, nullptr);
    EXPECT_FALSE(caret_record().active);
  }
}

TEST_F(Caret, StopAtTheTopOnlyStopsTheTopWindowsCaret) {
  ASSERT_EQ(start(1000), 1);
  std::swap(window_stack()[1], window_stack()[2]);
  EXPECT_EQ(cursor_blink_at(1100, nullptr, kCaretStopTop), -1);
  EXPECT_TRUE(caret_record().active);
  std::swap(window_stack()[1], window_stack()[2]);
  EXPECT_EQ(cursor_blink_at(1100, nullptr, kCaretStopTop), 0);
  EXPECT_FALSE(caret_record().active);
  EXPECT_EQ(cursor_blink_at(1100, nullptr, kCaretStopTop), -1);
}

TEST_F(Caret, AListsFlagIsForgottenBeforeItsRecordGoes) {
  auto list = std::make_unique<int32_t>(1);
  ASSERT_EQ(start(1000, list.get()), 1);
  // Another list's flag leaves the caret alone.
  int32_t stranger = 1;
  EXPECT_EQ(cursor_blink_at(1100, nullptr, kCaretForget, nullptr, 0, &stranger), 0);
  EXPECT_TRUE(caret_record().active);
  EXPECT_EQ(cursor_blink_at(1100, nullptr, kCaretForget, nullptr, 0, list.get()), 0);
  EXPECT_EQ(drawn(), std::vector<int64_t>{0});
  list.reset();
  // Nothing reads the freed record afterwards.
  caret_blink_tick(5000);
  EXPECT_EQ(cursor_blink_at(5000, nullptr, kCaretTick), -1);
  EXPECT_EQ(caret_record().shown_flag, nullptr);
}

TEST_F(Caret, ACaretWhoseTreeLeftTheScreenGoesInactive) {
  int32_t shown = 1;
  ASSERT_EQ(start(1000, &shown), 1);
  window_stack().pop_back();
  EXPECT_EQ(cursor_blink_at(2000, nullptr, kCaretTick), -1);
  EXPECT_FALSE(caret_record().active);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(drawn().empty());
}

TEST_F(Caret, AMovedTreeKeepsItsCaret) {
  ASSERT_EQ(start(1000), 1);
  obj_rec* old_tree = caret_record().owner;
  obj_rec* moved = window_stack()[1].tree;
  caret_replace_owner(moved, old_tree);  // not the owner: no change
  EXPECT_EQ(caret_record().owner, old_tree);
  caret_replace_owner(old_tree, moved);
  EXPECT_EQ(caret_record().owner, moved);
  caret_blink_tick(1501);
  EXPECT_EQ(drawn(), std::vector<int64_t>{0});
}

}  // namespace
}  // namespace qe::test
