// Bitmap objects drawn into an open window of the memory display: the grid of
// an editable picture, scroll bars and clamped scrolling of a large picture,
// fitted copies, the view a drawing task is told about, linked scrolling and
// the empty picture of a zoomed object without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

// The object model first: the event header's names would take its types'.
#include "server/objects/object.h"
#include "library/core/fifo.h"
#include "server/core/api_area_server.h"
#include "server/core/standin_recording.h"
#include "server/objects/resources.h"
#include "server/objects/window_areas.h"
#include "server/render/draw2d.h"
#include "server/render/object_draw.h"
#include "server/render/object_redraw.h"
#include "server/render/pictures/bitmap_draw.h"
#include "server/render/pictures/bitmap_objects.h"
#include "server/render/sliders/scroll_bars.h"
#include "server/render/visible_pieces.h"
#include "tests/server/forms/layout_fixture.h"
#include "tests/server/render/object_shot.h"
#include "tests/server/render/pictures/bmp_fixture.h"

using namespace qe;
using namespace qe::test;

namespace {

constexpr Rgb3 kRed{220, 0, 0}, kBlue{0, 0, 220};
constexpr uint32_t rgb(Rgb3 c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }

// A picture whose pixel (x, y) tells where it lies: red x, green y, blue
// their high bits.
std::vector<uint8_t> coordinates(int w, int h) {
  std::vector<Rgb3> px(size_t(w * h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y * w + x)] = {uint8_t(x), uint8_t(y), uint8_t((x >> 8) | (y >> 8) << 4)};
  return bmp24(w, h, px);
}
uint32_t coordinate(int x, int y) { return rgb({uint8_t(x), uint8_t(y), uint8_t((x >> 8) | (y >> 8) << 4)}); }

// Two 16-bit values of an event word.
constexpr int32_t event_pair(int32_t a, int32_t b) { return int32_t(uint32_t(a) << 16 | (uint32_t(b) & 0xffff)); }

std::vector<uint8_t> solid(int w, int h, Rgb3 c) { return bmp24(w, h, std::vector<Rgb3>(size_t(w * h), c)); }

class BitmapObjects : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    standin_recording() = true;
    bars_.clear();
  }
  void TearDown() override {
    standin_recording() = false;
    bars_.clear();
    LayoutTest::TearDown();
  }
  // A window of 400 x 350 at (100, 100) with the bitmaps, not yet shown.
  int32_t tree(const std::vector<Piece>& pieces) {
    tree_ = layout_tree(400, 350, pieces);
    for (size_t i = 0; i < pieces.size(); ++i) piece(tree_, int32_t(i))->color = 15;
    return tree_;
  }
  void show() { ASSERT_GT(open(tree_), 0); }
  obj_rec* object(int32_t i) { return piece(tree_, i); }
  static image_rec& record(obj_rec* o) { return *bitmap_object_record(o); }
  // The record holds the picture; zooms and grid colour go to v_pos.
  static void give(obj_rec* o, const std::vector<uint8_t>& bytes, int8_t zoom_x = 1, int8_t zoom_y = 1) {
    image_rec& r = record(o);
    r.pixels = heap_copy(bytes);
    r.pixel_size = int32_t(bytes.size());
    set_zooms(o, zoom_x, zoom_y);
  }
  static void set_zooms(obj_rec* o, int8_t zoom_x, int8_t zoom_y, uint8_t grid = 0) {
    o->v_pos = int32_t(uint32_t(grid) << 8 | uint32_t(uint8_t(zoom_x)) << 16 | uint32_t(uint8_t(zoom_y)) << 24);
  }
  void draw(obj_rec* o) { ASSERT_EQ(obj_draw(o, head(tree_)), 0); }
  static QeRect work_area(obj_rec* o) {
    area_rec a;
    EXPECT_EQ(calc_obj_work_area(o, &a, -1, -1), 0);
    return a.rect[kAreaClient];
  }
  static Shot shot(const QeRect& r) { return Shot::take(r.x, r.y, r.w, r.h); }
  static uint32_t at(int32_t x, int32_t y) { return shot({x, y, 1, 1}).px[0] & 0xFFFFFF; }
  static int count(const Shot& s, uint32_t colour) {
    int n = 0;
    for (uint32_t p : s.px) n += (p & 0xFFFFFF) == colour;
    return n;
  }
  // The events queued for task 1, as twelve words each.
  using Event = std::array<int32_t, 12>;
  static std::vector<Event> queued() {
    task_module* m = server_area().module(1);
    std::vector<Event> out;
    auto* data = reinterpret_cast<const unsigned char*>(&m->events.fifo) + QE_FIFO_HEADER_SIZE;
    for (int32_t at = 0; at + 48 <= m->events.fifo.used; at += 48) {
      Event e;
      std::memcpy(e.data(), data + at, 48);
      out.push_back(e);
    }
    return out;
  }
  int32_t tree_ = -1;
  std::vector<ScrollBarCall>& bars_ = scroll_bar_calls();
};

TEST_F(BitmapObjects, NarrowGridLinesDrawTheZoomedPictureWithAGrid) {
  // An editable 8 x 8 picture at zoom 4 with grid widths 3 and 3.
  tree({{QE_BITMAP, 20, -200, 32, 32, 0x800 | 0x400}});
  obj_rec* o = object(0);
  give(o, solid(8, 8, kRed));
  set_zooms(o, 4, 4, 2);
  o->hotkey = o->font_fcolor = 3;
  show();
  EXPECT_EQ(grid_color, -1);
  EXPECT_EQ(record(o).grid_x, 3);
  const Shot s = shot(work_area(o));
  const uint32_t grid = Shot::rgb(2);
  ASSERT_NE(grid, rgb(kRed));
  // One grid line along the left and bottom edge of every block; the rest of
  // each block is the picture's, where the editing view would put its frame.
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 32; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      ASSERT_EQ(s.px[size_t(y * 32 + x)] & 0xFFFFFF, x % 4 == 0 || y % 4 == 0 ? grid : rgb(kRed));
    }
}

TEST_F(BitmapObjects, ALargePictureGetsBothBarsAndScrollsNoFurtherThanItsEnd) {
  tree({{QE_BITMAP, 20, -300, 200, 100}});
  obj_rec* o = object(0);
  give(o, coordinates(640, 480));
  show();
  EXPECT_EQ(o->elements & 0x900, 0x900);
  const QeRect work = work_area(o);
  const image_rec& r = record(o);
  EXPECT_EQ(r.scroll_x_range, 640 - work.w);
  EXPECT_EQ(r.scroll_y_range, 480 - work.h);
  // The bars drawn with the box: vertical, then horizontal, at their ranges.
  ASSERT_GE(bars_.size(), 2u);
  const ScrollBarCall& v = bars_[bars_.size() - 2];
  const ScrollBarCall& h = bars_.back();
  EXPECT_EQ(v.kind, 0x20000);
  EXPECT_EQ(v.range, r.scroll_y_range);
  EXPECT_EQ(h.kind, 0x10000);
  EXPECT_EQ(h.range, r.scroll_x_range);
  // Unscrolled, the work area's top-left pixel shows the picture's.
  EXPECT_EQ(at(work.x, work.y + work.h - 1), coordinate(0, 479));

  struct Case {
    const char* how;
    int32_t x, y;
  } cases[] = {{"inside", 30, 40}, {"past the end", 5000, 7000}, {"before the start", -20, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    record(o).scroll_x = c.x, record(o).scroll_y = c.y;
    draw(o);
    const int32_t x = std::clamp(c.x, 0, r.scroll_x_range), y = std::clamp(c.y, 0, r.scroll_y_range);
    EXPECT_EQ(r.scroll_x, x);
    EXPECT_EQ(r.scroll_y, y);
    EXPECT_EQ(at(work.x, work.y + work.h - 1), coordinate(x, 479 - y));
    EXPECT_EQ(at(work.x + work.w - 1, work.y), coordinate(x + work.w - 1, 479 - y - work.h + 1));
    // The bars show where the picture stands.
    ASSERT_GE(bars_.size(), 2u);
    EXPECT_EQ(bars_[bars_.size() - 2].position, y);
    EXPECT_EQ(bars_.back().position, x);
  }
}

TEST_F(BitmapObjects, BarsComeWhereThePictureNeedsThem) {
  // Sizes against the 200 x 100 box's work area without bars: one bar can
  // narrow the area so much that the other is needed too.
  struct Case {
    const char* how;
    int32_t dw, dh;  // picture size minus the bare work area's
    int16_t bars;
  } cases[] = {{"fits", -2, -2, 0},
               {"taller", -2, 50, 0x1c0 | 0xe00},
               {"wider", 50, -2, 0xe00 | 0x1c0},
               {"much taller", -40, 50, 0x1c0},
               {"wider and taller", 50, 50, 0x1c0 | 0xe00}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    tree({{QE_BITMAP, 20, -300, 200, 100}});
    obj_rec* o = object(0);
    const QeRect bare = work_area(o);
    give(o, solid(bare.w + c.dw, bare.h + c.dh, kRed));
    show();
    EXPECT_EQ(o->elements & 0xfc0, c.bars);
    const QeRect work = work_area(o);
    EXPECT_EQ(record(o).scroll_x_range, std::max(0, bare.w + c.dw - work.w));
    EXPECT_EQ(record(o).scroll_y_range, std::max(0, bare.h + c.dh - work.h));
  }
}

TEST_F(BitmapObjects, OnlyBoxesThatAskForItFitThePicture) {
  // A red 20 x 10 picture; what of the box turns red, and whether a copy was made.
  struct Case {
    const char* how;
    uint32_t attr;
    int32_t w, h;
    int8_t zoom;
    int red;
    bool copy;
  } cases[] = {
      {"fitted to the box", 0x800 | 0x80 | 0x2000, 50, 30, 1, 50 * 30, true},
      {"fitted keeping the aspect", 0x800 | 0x80 | 0x10, 60, 60, 1, 60 * 30, true},
      {"box of the picture's size", 0x800 | 0x80 | 0x10, 20, 10, 1, 20 * 10, false},
      {"resize alone keeps its zooms", 0x2000, 100, 60, 2, 40 * 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    tree({{QE_BITMAP, 20, -200, c.w, c.h, c.attr}});
    obj_rec* o = object(0);
    give(o, solid(20, 10, kRed), c.zoom, c.zoom);
    show();
    EXPECT_EQ(count(Shot::take(100 + 20, 100 + 350 - 200, c.w, c.h), rgb(kRed)), c.red);
    EXPECT_EQ(record(o).fit_bmp != nullptr, c.copy);
  }
}

TEST_F(BitmapObjects, WithoutColourTheWindowShowsAroundThePicture) {
  // A red 10 x 10 picture in a 50 x 50 box over a black mark; the window is colour 12.
  struct Case {
    const char* how;
    uint32_t attr;
    uint8_t colour;
    int32_t around;  // the palette colour around the picture
  } cases[] = {{"own colour", 0x800, 15, 15}, {"no colour", 0x800, 254, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    tree({{QE_BITMAP, 20, -200, 50, 50, c.attr}});
    head(tree_)->color = 12;
    obj_rec* o = object(0);
    give(o, solid(10, 10, kRed));
    show();
    o->color = c.colour;
    const QeRect box = work_area(o);
    {
      draw_env* env = alloc_env();
      ASSERT_EQ(select_window_area(head(tree_), 0), 0);
      set_draw_origin(0, 0);
      fill_area_rec(box, 0);
      free_env(env);
    }
    draw(o);
    const Shot s = shot(box);
    EXPECT_EQ(count(s, rgb(kRed)), 100);
    EXPECT_EQ(count(s, Shot::rgb(c.around)), 50 * 50 - 100);
  }
}

TEST_F(BitmapObjects, APictureLargerThanAFixedBoxStaysInIt) {
  // 20 x 10 at zoom 3 is 60 x 30 pixels; the box has room for 30 x 20.
  tree({{QE_BITMAP, 20, -200, 30, 20, 0x800}});
  give(object(0), solid(20, 10, kRed), 3, 3);
  show();
  const Shot around = Shot::take(120 - 40, 250 - 40, 110, 100);
  EXPECT_EQ(count(around, rgb(kRed)), 30 * 20);
  const QeRect red = around.box_of([](uint32_t p) { return (p & 0xFFFFFF) == rgb(kRed); });
  EXPECT_EQ(red.x, 120);
  EXPECT_EQ(red.y, 250);
}

TEST_F(BitmapObjects, AFittedCopyIsMadeOncePerBoxSize) {
  // Left half red, right half blue, stretched over 100 x 50.
  std::vector<Rgb3> px(200);
  for (int i = 0; i < 200; ++i) px[size_t(i)] = i % 20 < 10 ? kRed : kBlue;
  tree({{QE_BITMAP, 20, -200, 100, 50, 0x800 | 0x80 | 0x2000}});
  obj_rec* o = object(0);
  give(o, bmp24(20, 10, px));
  show();
  const image_rec& r = record(o);
  ASSERT_NE(r.fit_bmp, nullptr);
  EXPECT_EQ(r.fit_width, 100);
  EXPECT_EQ(r.fit_height, 50);
  EXPECT_EQ(r.fit_src_width, 20);
  EXPECT_EQ(r.fit_src_height, 10);
  const int32_t x = 120, y = 250;  // the box's bottom-left corner on the screen
  EXPECT_EQ(at(x + 10, y + 25), rgb(kRed));
  EXPECT_EQ(at(x + 90, y + 25), rgb(kBlue));
  // A mark in the copy shows on the next drawing: the copy was used again.
  r.fit_bmp[54] = 0, r.fit_bmp[55] = 255, r.fit_bmp[56] = 0;
  draw(o);
  EXPECT_EQ(at(x, y), rgb({0, 255, 0}));
  // Another box size makes a new copy.
  o->width = 80, o->height = 40;
  draw(o);
  EXPECT_EQ(r.fit_width, 80);
  EXPECT_EQ(r.fit_height, 40);
  EXPECT_EQ(at(x, y), rgb(kRed));
}

TEST_F(BitmapObjects, ATaskThatDrawsTheObjectHearsWhatItShows) {
  tree({{QE_BITMAP, 20, -300, 200, 100, 0, 0x800}});
  obj_rec* o = object(0);
  give(o, coordinates(640, 480));
  show();
  const QeRect work = work_area(o);
  image_rec& r = record(o);
  r.scroll_x = 50, r.scroll_y = 30;
  const size_t before = queued().size();
  draw(o);
  auto events = queued();
  ASSERT_EQ(events.size(), before + 1);
  const Event& e = events.back();
  EXPECT_EQ(int16_t(e[0] & 0xffff), kRefreshEvent);
  EXPECT_EQ(e[0] >> 16, head(tree_)->name);
  EXPECT_EQ(e[2], o->name);
  const int32_t top = 480 - 30;
  EXPECT_EQ(e[5], event_pair(50, top - work.h));       // left, bottom
  EXPECT_EQ(e[9], event_pair(50 + work.w, top));       // right, top
  EXPECT_EQ(e[8], event_pair(work.x, work.y));         // the work area's origin
  // A scroll only tells the task again, clamped at the picture's end.
  ASSERT_EQ(obj_scroll(tree_, o->name, 0, 100000, -1), 0);
  events = queued();
  ASSERT_EQ(events.size(), before + 2);
  EXPECT_EQ(r.scroll_y, r.scroll_y_range);
  EXPECT_EQ(events.back()[5], event_pair(50, 0));
  // Not while events of views are turned off.
  set_state_flag(kFlagNoViewEvents);
  draw(o);
  clear_state_flag(kFlagNoViewEvents);
  EXPECT_EQ(queued().size(), before + 2);
}

TEST_F(BitmapObjects, ScrollingStopsAtTheEndAndCarriesLinkedBitmaps) {
  tree({{QE_BITMAP, 20, -150, 120, 100}, {QE_BITMAP, 200, -150, 120, 100}});
  obj_rec* a = object(0);
  obj_rec* b = object(1);
  give(a, coordinates(300, 400));
  give(b, coordinates(300, 400));
  record(a).sync[0] = int32_t(0x80000000u | uint32_t(b->name));
  show();
  const int32_t range = record(a).scroll_y_range;
  ASSERT_GT(range, 0);
  ASSERT_EQ(record(b).scroll_y_range, range);
  struct Case {
    int32_t mode, v, want;
  } cases[] = {{0, 100000, range}, {1, -10, range - 10}, {0, -5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    ASSERT_EQ(obj_scroll(tree_, a->name, c.mode, c.v, -1), 0);
    EXPECT_EQ(record(a).scroll_y, c.want);
    EXPECT_EQ(record(b).scroll_y, c.want);
  }
  // The link goes one way: scrolling the partner leaves the first alone.
  ASSERT_EQ(obj_scroll(tree_, b->name, 0, 7, -1), 0);
  EXPECT_EQ(record(b).scroll_y, 7);
  EXPECT_EQ(record(a).scroll_y, 0);
}

TEST_F(BitmapObjects, AZoomedObjectWithoutPictureShowsItsWindowColour) {
  tree({{QE_BITMAP, 20, -320, 300, 300, 0x800}});
  head(tree_)->color = 12;
  obj_rec* o = object(0);
  set_zooms(o, 3, 3);
  show();
  const image_rec& r = record(o);
  ASSERT_NE(r.pixels, nullptr);
  EXPECT_EQ(r.width, 100);
  EXPECT_EQ(r.height, 100);
  EXPECT_EQ(r.pixel_size, kEmptyBitmapSize);
  EXPECT_EQ(count(shot(work_area(o)), Shot::rgb(12)), 300 * 300);
}

}  // namespace
