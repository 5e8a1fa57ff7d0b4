// The bitmap editor in this process, where no pointer input arrives: hovers,
// and presses that end before any tracking.
#include "server/render/bitmap_edit_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/core/event_queue.h"
#include "server/core/memory.h"
#include "server/core/pointer_input.h"
#include "server/core/request_loop.h"
#include "server/forms/object_event.h"
#include "server/objects/image_setters.h"
#include "server/render/server_palette.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

enum : int32_t { kBitmap = 0, kText };
constexpr uint32_t kSelectable = 0x1, kNoDoubleClick = 0x10000;
constexpr uint32_t kNoFrame = 0x800;

// A 24-bit BMP of 40 x 30, every pixel blue 0x30, green 0x20, red 0x10.
std::vector<uint8_t> picture() {
  constexpr int32_t w = 40, h = 30, row = w * 3, size = 54 + row * h;
  std::vector<uint8_t> b(size_t(size), 0);
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int k = 0; k < n; ++k) b[at + size_t(k)] = uint8_t(v >> (8 * k));
  };
  put(0, 'B' | 'M' << 8, 2), put(2, uint32_t(size), 4), put(10, 54, 4), put(14, 40, 4);
  put(18, w, 4), put(22, h, 4), put(26, 1, 2), put(28, 24, 2), put(34, uint32_t(row * h), 4);
  for (int32_t i = 54; i < size; i += 3) b[size_t(i)] = 0x30, b[size_t(i) + 1] = 0x20, b[size_t(i) + 2] = 0x10;
  return b;
}

class BitmapEdit : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("bitmapedit"), 0);
    tree_ = make_tree({QE_BITMAP, QE_TEXT});
    ASSERT_GE(tree_, 0);
    const auto b = picture();
    ASSERT_EQ(set_bitmap(tree_, kBitmap, 0, b.data(), int32_t(b.size())), 0);
    obj_rec* o = bitmap();
    o->x = o->y = 0, o->width = 40, o->height = 30;
    o->attr = kNoFrame;
    o->elements = 0;  // a plain view: a scrolled one needs its window's areas
    o->handle = kSelectable | kNoDoubleClick;
    o->event_mode = 0;
    // The readout: tree in the high half, object in the low half.
    o->v_step = int16_t(kText), o->h_length = int16_t(tree_);
    error_word = -1;
  }
  void TearDown() override {
    pointer_button_word() = 0;
    dispatch_state().current_key = 0;
    for (int f : {kFlagEditAbort, kFlagEditAbortWindow, kFlagEditClick}) clear_state_flag(f);
    mem_inject_failures(0);
    ObjectModel::TearDown();
  }
  obj_rec* bitmap() { return find_obj(tree_, kBitmap); }
  std::u16string text() {
    const char16_t* t = get_obj_text_ptr(find_obj(tree_, kText));
    return t ? t : u"";
  }
  uint32_t pixel(int32_t x, int32_t y) {
    PixelRecord r{x, y, 0, 0, 0, 0, 0};
    return edit_bitmap_pixels(bitmap(), &r, 1, 0) == 1 ? r.colour : 0;
  }
  // A left press with the tool and left colour set.
  int32_t press(int32_t tool, int32_t colour = 12) {
    bitmap()->v_length = tool | colour << 8;
    pointer_button_word() = kButtonLeft;
    dispatch_state().current_key = kButtonCodeLeft;
    return BitmapEditEventProc(bitmap(), 5, 6, 0, 0);
  }
  int32_t tree_ = -1;
};

TEST_F(BitmapEdit, HoverShowsThePixelAndPaintsNothing) {
  const uint32_t before = pixel(7, 4);
  bitmap()->v_length = 1 | 12 << 8;  // a pencil is no reason to paint without a button
  EXPECT_EQ(BitmapEditEventProc(bitmap(), 7, 4, 0, 0), -1);
  EXPECT_EQ(text(), u"( 7,4 )");
  EXPECT_EQ(pixel(7, 4), before);
  // The colour too with bit 7 of the first settings byte.
  bitmap()->v_length = 0x80;
  (void)BitmapEditEventProc(bitmap(), 3, 2, 0, 0);
  EXPECT_EQ(text(), u"( 3,2 ) (r: 16 g: 32 b: 48)");
  // A window origin moves the picture with it.
  bitmap()->v_length = 0;
  (void)BitmapEditEventProc(bitmap(), 110, 52, 100, 50);
  EXPECT_EQ(text(), u"(10,2 )");
  // Not selectable: no readout.
  bitmap()->handle &= ~kSelectable;
  (void)BitmapEditEventProc(bitmap(), 1, 1, 0, 0);
  EXPECT_EQ(text(), u"(10,2 )");
}

TEST_F(BitmapEdit, PressesThatEndBeforeTracking) {
  const uint32_t before = pixel(5, 6);
  struct Case {
    const char* what;
    int flag;  // set before the press, 0 none
    int32_t tool;
    int failing_allocations;
  } cases[] = {
      {"aborted by flag 162", kFlagEditAbort, 1, 0},
      {"aborted by flag 163", kFlagEditAbortWindow, 1, 0},
      {"no temporary surface", 0, 0, 1000},
      {"no temporary surface for a pencil", 0, 1, 1000},
  };
  for (const Case& c : cases) {
    if (c.flag) set_state_flag(c.flag);
    if (c.failing_allocations) mem_inject_failures(c.failing_allocations);
    EXPECT_EQ(press(c.tool), -1) << c.what;
    mem_inject_failures(0);
    if (c.flag) clear_state_flag(c.flag);
    EXPECT_FALSE(test_state_flag(kFlagEditClick)) << c.what;
    EXPECT_EQ(pixel(5, 6), before) << c.what;
    error_word = -1;
  }
}

}  // namespace
}  // namespace qe::test
