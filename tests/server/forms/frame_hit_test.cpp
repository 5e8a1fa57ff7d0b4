// Which part of a frame lies under a point: borders and corners with their
// tolerances by input mode, the buttons of windows drawn through their own
// buffer, and the areas whose presses drag the whole window.
#include "server/forms/frame_hit.h"

#include <gtest/gtest.h>

#include "server/forms/areas.h"
#include "server/objects/area_rec.h"
#include "tests/server/forms/layout_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

class FrameHit : public LayoutTest {
 protected:
  // A frame at (100, 100), 200 x 150, with a border of `border` pixels.
  static area_rec frame(int32_t border) {
    area_rec a;
    clear_area_rec(&a);
    a.rect[kAreaObject] = {100, 100, 200, 150};
    a.rect[kAreaInner] = {100 + border, 100 + border, 200 - 2 * border, 150 - 2 * border};
    a.rect[kAreaClient] = a.rect[kAreaInner];
    return a;
  }
};

TEST_F(FrameHit, BordersAndCornersAsATable) {
  const int32_t t = layout_tree(200, 150, {{QE_L_BOX, 10, -100, 100, 50}});
  obj_rec* window = head(t);
  obj_rec* list = piece(t, 0);
  struct Case {
    const char* what;
    obj_rec* object;
    int32_t mode;
    int32_t border;
    int32_t code;
    int32_t x, y;
    int32_t part;
  } cases[] = {
      {"inside", window, kPointerMouse, 4, 0, 200, 150, 8},
      {"top-left", window, kPointerMouse, 4, 0, 100, 249, 0},
      {"top", window, kPointerMouse, 4, 0, 200, 249, 1},
      {"top-right", window, kPointerMouse, 4, 0, 299, 249, 2},
      {"right", window, kPointerMouse, 4, 0, 299, 150, 3},
      {"bottom-right", window, kPointerMouse, 4, 0, 299, 100, 4},
      {"bottom", window, kPointerMouse, 4, 0, 200, 100, 5},
      {"bottom-left", window, kPointerMouse, 4, 0, 100, 100, 6},
      {"left", window, kPointerMouse, 4, 0, 100, 150, 7},
      {"outside", window, kPointerMouse, 4, 0, 50, 50, -1},
      {"16-pixel corners", window, kPointerMouse, 4, 0, 117, 249, 1},
      {"extra corner size", list, kPointerMouse, 4, 20, 117, 249, 0},
      {"extra corner size in the high byte", list, kPointerMouse, 4, 20 << 8, 117, 249, 0},
      {"a thin frame reaches 8 pixels out", window, kPointerMouse, 0, 0, 92, 150, 7},
      {"but not 9", window, kPointerMouse, 0, 0, 91, 150, -1},
      {"only for windows", list, kPointerMouse, 0, 0, 95, 150, -1},
      {"and not without a mouse", window, kPointerThird, 0, 0, 95, 150, -1},
      {"touch corners are 32 pixels", window, kPointerTouch, 4, 0, 90, 240, 0},
      {"the mouse misses there", window, kPointerMouse, 4, 0, 90, 240, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_input_mode(c.mode);
    const area_rec a = frame(c.border);
    EXPECT_EQ(frame_hit_test(c.object, &a, c.code, c.x, c.y), c.part);
  }
  set_input_mode(kPointerMouse);
  EXPECT_EQ(frame_hit_test(window, nullptr, 0, 200, 150), -1);
}

TEST_F(FrameHit, SmallFramesKeepSmallCornersInTouchMode) {
  const int32_t t = layout_tree(30, 30, {});
  area_rec a;
  clear_area_rec(&a);
  a.rect[kAreaObject] = {100, 100, 30, 30};
  a.rect[kAreaInner] = a.rect[kAreaClient] = {104, 104, 22, 22};
  set_input_mode(kPointerTouch);
  EXPECT_EQ(frame_hit_test(head(t), &a, 0, 90, 120), -1);  // no widened square
  EXPECT_EQ(frame_hit_test(head(t), &a, 0, 101, 129), 0);   // 8-pixel corner
  EXPECT_EQ(frame_hit_test(head(t), &a, 0, 110, 129), 1);
}

TEST_F(FrameHit, ButtonsOfAWindowDrawnThroughItsOwnBuffer) {
  const int32_t t = layout_tree(200, 150, {});
  obj_rec* window = head(t);
  window->attr |= 0x1000;
  window->elements = 0x2 | 0x4 | 0x10 | 0x1000 | 0x2000;
  area_rec a = frame(4);
  a.rect[kAreaClient] = {104, 104, 192, 90};
  a.rect[kAreaCaption] = {104, 222, 192, 24};
  a.rect[kAreaMenu] = {104, 200, 192, 20};
  a.rect[kAreaMinimise] = {230, 225, 18, 18};
  a.rect[kAreaMaximise] = {250, 225, 18, 18};
  a.rect[kAreaClose] = {270, 225, 20, 18};
  struct Case {
    int32_t x, y, part;
  } cases[] = {{279, 233, 14}, {239, 233, 12}, {259, 233, 13}, {150, 235, 11}, {150, 210, 15}, {110, 230, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    EXPECT_EQ(frame_hit_test(window, &a, 0, c.x, c.y), c.part);
  }
  window->elements = 0;  // without their frame-parts bits they are frame or inside
  EXPECT_EQ(frame_hit_test(window, &a, 0, 150, 210), 8);
}

TEST_F(FrameHit, DragAreas) {
  const int32_t t = layout_tree(200, 150, {{QE_TEXT, 10, -50, 100, 20}, {QE_BTEXT, 10, -100, 100, 20, 0, 0x1}});
  obj_rec* window = head(t);
  const int32_t window_id = open(t);
  ASSERT_GT(window_id, 0);
  area_rec a;
  ASSERT_EQ(calc_window_areas(window, &a), 0);
  const QeRect client = a.rect[kAreaClient];
  const int32_t top = client.y + client.h;
  const int32_t on_text = top - 40, on_button = top - 90, empty_y = top - 140;
  const int32_t x = client.x + 20;
  window->handle &= ~0x1u;
  EXPECT_EQ(is_window_drag_area(window, x, on_text), 0);  // the window does not drag
  window->handle |= 0x200;
  window->elements = 0;
  EXPECT_EQ(is_window_drag_area(window, x, on_text), 1);
  EXPECT_EQ(is_window_drag_area(window, x, on_button), 0);  // it takes the focus
  EXPECT_EQ(is_window_drag_area(window, x, empty_y), 0);   // the window itself only with 0x1 too
  window->handle |= 0x1;
  EXPECT_EQ(is_window_drag_area(window, x, empty_y), 1);
  window->event_mode = 2;
  EXPECT_EQ(is_window_drag_area(window, x, on_text), 0);
}

}  // namespace
