// The mouse-over highlight and the tooltip of the object under the pointer.
#include "server/core/pointer_hover.h"

#include <gtest/gtest.h>

#include "library/core/signals.h"
#include "server/core/window_stack.h"
#include "server/objects/object.h"
#include "server/objects/resources.h"
#include "tests/server/objects/object_fixture.h"

namespace qe {
namespace {

class PointerHover : public test::ObjectModel {
 protected:
  void SetUp() override {
    test::ObjectModel::SetUp();
    tree_[0].typ = QE_FIRSTOBJECT;
    for (int i : {1, 2}) {
      tree_[i].typ = QE_BTEXT;
      tree_[i].name = int16_t(i);
      tree_[i].help = -1;
      tree_[i].text = -1;
    }
    tree_[3].typ = QE_END_OF_TREE;
  }
  void TearDown() override {
    track_mouse_over(nullptr, nullptr);
    tooltip_track(nullptr, 0);
    RscGlobals& r = rsc();
    r.help_texts = saved_texts_;
    r.help_count = saved_count_;
    test::ObjectModel::TearDown();
  }
  // Help text n of the current resource: `help[n]`.
  void give_help(int16_t object, int16_t n) {
    RscGlobals& r = rsc();
    saved_texts_ = r.help_texts;
    saved_count_ = r.help_count;
    r.help_texts = help_;
    r.help_count = 2;
    tree_[object].help = n;
  }
  // A button that shows state colours on mouse-over.
  void make_hot(obj_rec& o) {
    o.handle |= 0x1;
    o.attr |= 0x800000;
    reinterpret_cast<uint8_t*>(&o)[52] = 3;
    reinterpret_cast<uint8_t*>(&o)[53] = 0xFF;
    reinterpret_cast<uint8_t*>(&o)[54] = 0xFF;
  }

  obj_rec tree_[4]{};
  char16_t first_[6] = u"first";
  char16_t second_[7] = u"second";
  char16_t* help_[2] = {first_, second_};
  char16_t** saved_texts_ = nullptr;
  int16_t saved_count_ = 0;
};

TEST_F(PointerHover, OnlySelectableButtonsThatAskForItHover) {
  EXPECT_TRUE(obj_wants_hover(nullptr));
  EXPECT_FALSE(obj_wants_hover(&tree_[1]));  // not selectable
  make_hot(tree_[1]);
  EXPECT_TRUE(obj_wants_hover(&tree_[1]));
  tree_[1].handle &= ~0x1u;
  EXPECT_FALSE(obj_wants_hover(&tree_[1]));
  tree_[2].typ = QE_TEXT;
  make_hot(tree_[2]);
  EXPECT_FALSE(obj_wants_hover(&tree_[2]));  // a plain text never
}

TEST_F(PointerHover, TheHighlightMovesAndLeaves) {
  make_hot(tree_[1]);
  make_hot(tree_[2]);
  track_mouse_over(nullptr, &tree_[1]);
  EXPECT_EQ(mouse_over_object(), &tree_[1]);
  track_mouse_over(nullptr, &tree_[2]);
  EXPECT_EQ(mouse_over_object(), &tree_[2]);
  tree_[2].handle = 0;  // one that does not qualify takes the highlight away
  track_mouse_over(nullptr, &tree_[2]);
  EXPECT_EQ(mouse_over_object(), nullptr);
  make_hot(tree_[2]);
  hover_suppressed() = true;
  track_mouse_over(nullptr, &tree_[2]);
  EXPECT_EQ(mouse_over_object(), nullptr);
  hover_suppressed() = false;
}

TEST_F(PointerHover, ATooltipShowsAfterRestAndNotRightAfterTheLastOne) {
  give_help(1, 0);
  tooltip_track(&tree_[1], 1);
  ASSERT_NE(tooltip_record(), nullptr);
  EXPECT_EQ(tooltip_record()->text, u"first");
  show_tooltip(1);
  EXPECT_FALSE(tooltip_record()->shown);  // not rested yet
  tooltip_record()->rest_since = qe_get_ticks() - 600;
  show_tooltip(1);
  EXPECT_TRUE(tooltip_record()->shown);
  EXPECT_EQ(shown_tooltip_text(), u"first");
  // Another help text starts again and takes the shown one down.
  tree_[1].help = 1;
  tooltip_track(&tree_[1], 1);
  EXPECT_FALSE(tooltip_record()->shown);
  EXPECT_EQ(tooltip_record()->text, u"second");
  tooltip_record()->rest_since = qe_get_ticks() - 600;
  show_tooltip(1);
  EXPECT_FALSE(tooltip_record()->shown);  // within a second of the last one
  // An object without help text has no record.
  tooltip_track(&tree_[2], 1);
  EXPECT_EQ(tooltip_record(), nullptr);
}

}  // namespace
}  // namespace qe
