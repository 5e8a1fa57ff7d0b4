// Command 130 on windows and objects in this process, with the display in
// memory: a maximised window maximised again takes its client area once,
// a window given only its frame's place gets its client area placed inside
// it, flag 0x10 makes the given rectangle a design whose drawn rectangles
// follow, and sizes no screen has are refused.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "server/forms/areas.h"
#include "server/objects/set_handlers.h"
#include "tests/server/forms/form_open_fixture.h"
#include "tests/server/task_events.h"

namespace qe::test {
namespace {

constexpr int32_t kCaption = 0x10;

using ChangeObjSize = FormOpen;

QeRect rect_of(const obj_rec* o) { return {o->x, o->y, o->width, o->height}; }
bool same(const QeRect& a, const QeRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

TEST_F(ChangeObjSize, AMaximisedWindowMaximisedAgainTakesItsClientArea) {
  const int32_t t = window_tree(100, 200, 300, 150);
  head(t)->elements = kCaption;
  const int32_t id = open(t);
  ASSERT_GT(id, 0);
  head(t)->attr |= 0x40;
  (void)task_events(1, Events::Take);
  server_area().busy()[1] = 1;  // the task is not woken: no process stands behind it
  const int32_t rsc_before = current_rsc();
  EXPECT_EQ(change_obj_size(t, -1, -1, -1, -1, -1, 0x40), 1);
  EXPECT_EQ(current_rsc(), rsc_before);
  obj_rec* h = head(t);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->attr & 0x60, 0x60u);
  // The tree holds the client area of the maximised frame: below the caption.
  const window_rec* w = record(id);
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->area_record, nullptr);
  const QeRect client = static_cast<const area_rec*>(w->area_record)->rect[kAreaClient];
  EXPECT_TRUE(same(rect_of(h), client)) << h->x << " " << h->y << " " << h->width << " " << h->height;
  EXPECT_LT(h->width, 800);
  EXPECT_GT(h->width, 780);
  EXPECT_LT(h->height, 580);
  EXPECT_GT(h->height, 500);
  int32_t maximised = 0;
  for (const raw_event& e : task_events(1)) maximised += int16_t(e.w[0] & 0xffff) == -9;  // the code's word
  EXPECT_EQ(maximised, 1);
}

TEST_F(ChangeObjSize, APlaceWithoutFlag0x20IsTheFramesPlace) {
  const int32_t t = window_tree(100, 200, 300, 150);
  head(t)->elements = kCaption;
  area_rec a;
  ASSERT_EQ(calc_window_areas(head(t), &a), 0);
  const int32_t dx = a.rect[kAreaClient].x - a.rect[kAreaObject].x, dy = a.rect[kAreaClient].y - a.rect[kAreaObject].y;
  ASSERT_TRUE(dx || dy) << "the window must have a frame for this test";
  struct Case {
    const char* what;
    int32_t flags;
    QeRect expected;
  };
  const Case cases[] = {
      {"the frame's place", 0x200, {50 + dx, 60 + dy, 300, 150}},
      {"the client area's place", 0x220, {50, 60, 300, 150}},
  };
  for (const Case& c : cases) {
    obj_rec* h = head(t);
    h->x = 100, h->y = 200, h->width = 300, h->height = 150, h->attr |= 0x20;
    EXPECT_EQ(change_obj_size(t, -1, 50, 60, -1, -1, c.flags), 0) << c.what;
    h = head(t);
    EXPECT_TRUE(same(rect_of(h), c.expected)) << c.what << ": " << h->x << " " << h->y << " " << h->width << " "
                                              << h->height;
    EXPECT_NE(h->attr & 0x20, 0u) << c.what;
  }
  // A window whose rectangle is its frame keeps its client area's size.
  obj_rec* h = head(t);
  h->x = 100, h->y = 200, h->width = 300, h->height = 150, h->attr &= ~0x20u;
  ASSERT_EQ(calc_window_areas(h, &a), 0);
  const QeRect inner = a.rect[kAreaClient];
  const int32_t fx = inner.x - a.rect[kAreaObject].x, fy = inner.y - a.rect[kAreaObject].y;
  EXPECT_EQ(change_obj_size(t, -1, 50, 60, -1, -1, 0x200), 0);
  h = head(t);
  EXPECT_TRUE(same(rect_of(h), (QeRect{50 + fx, 60 + fy, inner.w, inner.h})))
      << h->x << " " << h->y << " " << h->width << " " << h->height;
}

TEST_F(ChangeObjSize, Flag0x10DrawsFromTheDesign) {
  const int32_t t = window_tree(100, 200, 400, 300, 2);
  obj_rec* h = head(t);
  h->width = 800, h->height = 600;  // shown at twice its designed size
  const int32_t first = text_number(t, 0), second = text_number(t, 1);
  EXPECT_EQ(change_obj_size(t, first, 10, -20, 30, 40, 0x10), 0);
  const obj_rec* o = find_obj(t, first);
  EXPECT_TRUE(same(QeRect{o->design_rect[0], o->design_rect[1], o->design_rect[2], o->design_rect[3]},
                   (QeRect{10, -20, 30, 40})));
  EXPECT_TRUE(same(rect_of(o), (QeRect{20, -40, 60, 80}))) << o->x << " " << o->y << " " << o->width << " " << o->height;
  // Without the flag the rectangle is a drawn one.
  EXPECT_EQ(change_obj_size(t, second, 11, -21, 31, 41, 0), 0);
  EXPECT_TRUE(same(rect_of(find_obj(t, second)), (QeRect{11, -21, 31, 41})));
  // A window: every object is drawn at its designed rectangle.
  EXPECT_EQ(change_obj_size(t, -1, 100, 200, 820, 600, 0x30), 0);
  const obj_rec* s = find_obj(t, second);
  EXPECT_TRUE(same(rect_of(s), (QeRect{s->design_rect[0], s->design_rect[1], s->design_rect[2], s->design_rect[3]})));
  EXPECT_TRUE(same(rect_of(find_obj(t, first)), (QeRect{10, -20, 30, 40})));
}

TEST_F(ChangeObjSize, SizesNoScreenHasAreRefused) {
  const int32_t t = window_tree(100, 200, 300, 150, 2);
  const int32_t n = text_number(t, 0), owner = text_number(t, 1);
  find_obj(t, n)->refer_to_obj = int16_t(owner);
  find_obj(t, owner)->x = INT32_MAX - 5;
  struct Case {
    const char* what;
    int32_t number, x, w, h, flags;
  };
  const Case cases[] = {
      {"negative width", n, 1, -2, 10, 0},      {"negative height", n, 1, 10, INT32_MIN, 0},
      {"width beyond a screen", n, 1, 32768, 10, 0}, {"window height beyond", -1, 1, 10, 0x7fffffff, 0},
      {"a place past the owner's end", n, 100, 10, 10, 0x1},
  };
  for (const Case& c : cases) {
    const obj_rec before = *find_obj(t, c.number);
    EXPECT_EQ(change_obj_size(t, c.number, c.x, 5, c.w, c.h, c.flags), -1) << c.what;
    EXPECT_EQ(error_word >> 24, kSetModule) << c.what;
    EXPECT_EQ(error_word & 0xff, 10) << c.what;
    const obj_rec* after = find_obj(t, c.number);
    EXPECT_TRUE(same(rect_of(after), rect_of(&before))) << c.what;
  }
  // The largest size is taken.
  EXPECT_EQ(change_obj_size(t, n, 1, 5, 32767, 10, 0), 0);
  EXPECT_EQ(find_obj(t, n)->width, 32767);
}

}  // namespace
}  // namespace qe::test
