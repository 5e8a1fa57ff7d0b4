// Touch contacts and the input method's composition on the display in
// memory, through the Injector; and X's input method opening under Xvfb.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/input.h"
#include "tests/platform/display_util.h"
#include "tests/support/xvfb.h"

namespace qe::platform {
namespace {

using test::RecordingSink;

class InjectedInput : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = display_open_memory();
    w_ = display_->create_window(Rect::from_xywh(0, 0, 300, 300), WindowKind::Normal);
    display_->show(w_, ShowCommand::Show);
    drain();
  }
  RecordingSink drain() {
    RecordingSink sink(display_.get());
    display_->deliver_events(sink);
    return sink;
  }
  std::unique_ptr<Display> display_;
  WindowId w_ = kNoWindow;
};

TEST_F(InjectedInput, TouchContactsAndThePrimaryOne) {
  Injector in(*display_);
  ASSERT_TRUE(in.touch_down(7, {10, 10}));
  ASSERT_TRUE(in.touch_down(9, {50, 50}));
  ASSERT_TRUE(in.touch_move(9, {60, 55}));
  ASSERT_TRUE(in.touch_up(7, {12, 12}));
  std::vector<std::tuple<uint16_t, TouchPhase, bool>> got;
  for (const Event& e : drain().events)
    if (e.type == EventType::Touch) got.emplace_back(e.touch_id, e.touch_phase, e.primary);
  const std::vector<std::tuple<uint16_t, TouchPhase, bool>> want = {
      {7, TouchPhase::Enter, true},  {7, TouchPhase::Down, true},  {9, TouchPhase::Enter, false},
      {9, TouchPhase::Down, false},  {9, TouchPhase::Update, false}, {7, TouchPhase::Up, true},
      {7, TouchPhase::Leave, true},
  };
  EXPECT_EQ(got, want);
  EXPECT_FALSE(in.touch_move(7, {1, 1}));  // gone
  EXPECT_FALSE(in.touch_down(9, {1, 1}));  // already down
}

TEST_F(InjectedInput, AtMostTenContacts) {
  Injector in(*display_);
  for (uint32_t id = 0; id < kMaxTouches; ++id) EXPECT_TRUE(in.touch_down(id, {10, 10}));
  EXPECT_FALSE(in.touch_down(99, {10, 10}));
  EXPECT_TRUE(in.touch_up(0, {10, 10}));
  EXPECT_TRUE(in.touch_down(99, {10, 10}));
  EXPECT_FALSE(in.touch_down(100, {500, 500}));  // over the desktop
}

// Composition events as strings: S, U<text>@caret, C<text>, E.
std::vector<std::u16string> compositions(const RecordingSink& s, int* texts) {
  std::vector<std::u16string> out;
  *texts = 0;
  for (const Event& e : s.events) {
    if (e.type == EventType::Text) ++*texts;
    if (e.type != EventType::Composition) continue;
    switch (e.composition) {
      case CompositionPhase::Start: out.push_back(u"S"); break;
      case CompositionPhase::Update: out.push_back(u"U" + e.text + u"@" + char16_t(u'0' + e.caret)); break;
      case CompositionPhase::Commit: out.push_back(u"C" + e.text); break;
      case CompositionPhase::End: out.push_back(u"E"); break;
    }
  }
  return out;
}

TEST_F(InjectedInput, CompositionStartsUpdatesCommitsAndEnds) {
  Injector in(*display_);
  in.preedit(u"かな", 2);
  in.commit(u"仮名");
  int texts = 0;
  EXPECT_EQ(compositions(drain(), &texts), (std::vector<std::u16string>{u"S", u"Uかな@2", u"C仮名", u"E"}));
  EXPECT_EQ(texts, 0);

  in.preedit(u"か", 1);
  ASSERT_TRUE(display_->ime_cancel(w_));
  EXPECT_EQ(compositions(drain(), &texts), (std::vector<std::u16string>{u"S", u"Uか@1", u"E"}));

  in.preedit(u"な", 1);
  ASSERT_TRUE(display_->ime_complete(w_));
  EXPECT_EQ(compositions(drain(), &texts), (std::vector<std::u16string>{u"S", u"Uな@1", u"Cな", u"E"}));

  ASSERT_TRUE(display_->ime_enable(w_, false));
  in.preedit(u"か", 1);
  in.commit(u"仮");
  EXPECT_TRUE(compositions(drain(), &texts).empty());
  ASSERT_TRUE(display_->ime_enable(w_, true));
  EXPECT_TRUE(display_->ime_set_spot(w_, {10, 20}));
  EXPECT_FALSE(display_->ime_enable(0x4242, true));
  EXPECT_FALSE(display_->ime_cancel(0x4242));
}

TEST(X11InputMethod, OpensWithoutAnInputMethodServer) {
  test::Xvfb x;
  ASSERT_TRUE(x.ok());
  auto d = display_open_x11(x.display().c_str());
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->ime_available());
  const WindowId w = d->create_window(Rect::from_xywh(0, 0, 50, 50), WindowKind::Normal);
  EXPECT_TRUE(d->ime_enable(w, false));
  EXPECT_TRUE(d->ime_enable(w, true));
  EXPECT_TRUE(d->ime_cancel(w));
}

}  // namespace
}  // namespace qe::platform
