// The copy window a drag shows: made from the object and the marked objects
// of its tree in the temporary resource, closed again with the source's
// marks put back.
#include "server/forms/temp_move.h"

#include "server/objects/resources.h"
#include "tests/server/forms/press_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class TempMove : public Pressing {};

TEST_F(TempMove, TheCopyHoldsTheObjectAndTheMarkedOnes) {
  ASSERT_TRUE(window({{QE_BTEXT, 10, {20, -60, 80, 30}},
                      {QE_BTEXT, 11, {150, -60, 80, 30}},
                      {QE_BTEXT, 12, {20, -150, 80, 30}}}));
  obj(11)->stat |= 0x10;
  const int32_t source = id_;
  const int32_t rsc_before = current_rsc();
  int32_t rsc = -5;
  const int32_t copy = CreateTransparentCopy(obj(10), &rsc, {300, 300, 210, -30}, nullptr, 0, nullptr);
  ASSERT_GT(copy, 0);
  EXPECT_NE(copy, source);
  EXPECT_GE(rsc, 0);
  EXPECT_EQ(current_rsc(), rsc_before);
  window_rec* w = record(copy);
  ASSERT_TRUE(w && w->tree);
  int count = 0;
  for (obj_rec* o = w->tree + 1; o->typ != QE_END_OF_TREE; ++o) ++count;
  EXPECT_EQ(count, 2);
  EXPECT_GT(w->tree->height, 0);  // the rectangle put in order
  EXPECT_TRUE(record(source)->flags & 0x8000);
  EXPECT_TRUE(test_state_flag(197));
  EXPECT_FALSE(screen_state().display->visible(platform::WindowId(copy)) &&
               screen_state().display->window_at({310, 599 - 280}).window == uint32_t(copy))
      << "the copy takes no input";
  EXPECT_EQ(transparent_copy_object, obj(10));

  obj(11)->stat = 0;  // changed during the drag
  end_temp_move(copy);
  EXPECT_EQ(record(copy), nullptr);
  EXPECT_FALSE(record(source)->flags & 0x8000);
  EXPECT_FALSE(test_state_flag(197));
  EXPECT_EQ(obj(11)->stat & 0x10, 0x10) << "the marks come back";
  EXPECT_EQ(transparent_copy_object, nullptr);
  clear_state_flag(198);
}

TEST_F(TempMove, WithoutAnObjectAnEmptyWindowAndBadCalls) {
  const int32_t copy = CreateTransparentCopy(nullptr, nullptr, {100, 100, 50, 40}, nullptr, 1, nullptr);
  ASSERT_GT(copy, 0);
  EXPECT_FALSE(test_state_flag(198));
  end_temp_move(copy);
  EXPECT_EQ(record(copy), nullptr);
  end_temp_move(copy);  // closed already: nothing
  end_temp_move(0);
}

}  // namespace
