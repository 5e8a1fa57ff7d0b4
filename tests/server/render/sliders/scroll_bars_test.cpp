// The thumb's geometry as one table, and the bar drawn on the memory display:
// nothing for an empty rectangle, and an overlay from a drag erased back to
// the picture before it.
#include "server/render/sliders/scroll_bars.h"

#include <gtest/gtest.h>

#include <vector>

#include "server/render/sliders/sliders.h"
#include "server/win32/screen_pixels.h"
#include "tests/server/text/lists/list_window.h"

namespace qe::test {
namespace {

class ScrollBars : public ListWindow {
 protected:
  void SetUp() override {
    ListWindow::SetUp();
    slider_ = text_number(tree_, 6);
    ASSERT_EQ(obj_insert(tree_, QE_SLIDER_BOX, 0, slider_, nullptr, -1, -1), slider_);
    obj_rec* s = slider();
    s->x = 10, s->y = -20, s->width = 200, s->height = 16;
    s->design = 1, s->attr = 0, s->h_pos = s->h_step = 0;
    // A design without margin and without frames: the thumb's length is the formula's.
    sd_.track_kind = 0, sd_.track_width = 0;
    sd_.thumb = {9, 0, 0, 0};
  }
  void TearDown() override {
    slider_interaction() = SliderInteraction{};
    scroll_overlay() = scroll_overlay_rec{};
    ListWindow::TearDown();
  }
  obj_rec* slider() { return find_obj(tree_, slider_); }
  void zero_central(bool on) {
    slider()->h_pos = on ? int16_t(QE_SLIDER_EXT_DATA_VALID | QE_SLIDER_ZERO_CENTRAL) : 0;
  }
  std::vector<uint32_t> pixels(const QeRect& r) {
    std::vector<uint32_t> out;
    for (int32_t y = r.y; y < r.y + r.h; ++y)
      for (int32_t x = r.x; x < r.x + r.w; ++x) out.push_back(at(x, y));
    return out;
  }
  void bar(obj_rec* o, const QeRect& r, int32_t range, int32_t value, int32_t mode) {
    draw_env* env = alloc_env();
    ASSERT_EQ(select_window_area(head(tree_), 0), 0);
    (void)draw_scroll_bar(o, r, range, value, &sd_, mode | kBarVertical);
    free_env(env);
  }
  int32_t slider_ = -1;
  scroll_design sd_{};
};

TEST_F(ScrollBars, TheThumbFollowsRangeValueAndTrack) {
  std::vector<const char16_t*> lines(10, u"line");
  fill(lines);
  struct Case {
    const char* what;
    bool list, zero;
    QeRect track;
    int32_t range, value, orientation;
    int32_t pos, length;  // along the bar: y for vertical, x for horizontal
  } cases[] = {
      // 10 lines, 4 visible: 100 - 100 * 6 / 10; position 0 at the top.
      {"a list at its first line", true, false, {0, 0, 12, 100}, 6, 0, kBarVertical, 99 - 40, 40},
      {"a list at its last line", true, false, {0, 0, 12, 100}, 6, 6, kBarVertical, 1, 40},
      {"a value above the range is drawn at the end", true, false, {0, 0, 12, 100}, 6, 60, kBarVertical, 1, 40},
      {"a negative value at the start", true, false, {0, 0, 12, 100}, 6, -3, kBarVertical, 99 - 40, 40},
      {"a square thumb for a plain bar", false, false, {0, 0, 100, 14}, 10, 0, kBarHorizontal, 1, 12},
      {"a narrow track keeps 6 pixels", false, false, {0, 0, 100, 4}, 10, 9, kBarHorizontal, 99 - 6, 6},
      {"zero-central keeps a negative value", false, true, {0, 0, 100, 14}, 11, -10, kBarHorizontal, 1, 12},
      {"zero-central at its top", false, true, {0, 0, 100, 14}, 11, 10, kBarHorizontal, 99 - 12, 12},
      {"zero-central in the middle", false, true, {0, 0, 100, 14}, 11, 0, kBarHorizontal, 1 + (98 - 12) / 2, 12},
      {"2^30 positions stay inside the track", false, false, {0, 0, 300, 14}, 1 << 30, (1 << 30) - 1,
       kBarHorizontal, 299 - 12, 12},
      {"2^30 positions, half way", false, false, {0, 0, 300, 14}, 1 << 30, 1 << 29, kBarHorizontal,
       1 + (298 - 12) / 2, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zero_central(c.zero);
    QeRect t{};
    obj_rec* o = c.list ? list() : slider();
    EXPECT_EQ(draw_scroll_thumb(o, c.track, &t, &sd_, c.range, c.value, c.orientation), c.orientation);
    const bool vertical = c.orientation == kBarVertical;
    EXPECT_EQ(vertical ? t.y : t.x, c.pos);
    EXPECT_EQ(vertical ? t.h : t.w, c.length);
    EXPECT_GE(vertical ? t.y : t.x, 1);
    EXPECT_LE(vertical ? t.y + t.h : t.x + t.w, vertical ? c.track.h : c.track.w);
  }
}

TEST_F(ScrollBars, AnObjectWithoutWindowHasNoThumb) {
  const int32_t closed = window_tree(50, 50, 100, 100);
  const int32_t number = text_number(closed, 6);
  ASSERT_EQ(obj_insert(closed, QE_SLIDER_BOX, 0, number, nullptr, -1, -1), number);
  QeRect t{};
  EXPECT_EQ(draw_scroll_thumb(find_obj(closed, number), {0, 0, 100, 14}, &t, &sd_, 10, 1, 0), -1);
  EXPECT_EQ(draw_scroll_thumb(slider(), {0, 0, 100, 14}, &t, &sd_, 10, 1, 0), kBarHorizontal);
  EXPECT_EQ(draw_scroll_thumb(slider(), {0, 0, 14, 100}, &t, &sd_, 10, 1, 0), kBarHorizontal)
      << "a slider wider than tall stays horizontal";
}

TEST_F(ScrollBars, AnEmptyRectangleDrawsNothingAndSavesNoOverlay) {
  const QeRect around{270, -120, 20, 20};
  paint(around);
  const std::vector<uint32_t> before = pixels(around);
  slider_interaction().dragging = true;
  bar(list(), {275, -115, 0, 0}, 10, 3, kBarPressed);
  bar(list(), {275, -115, 10, 0}, 10, 3, kBarPressed);
  EXPECT_EQ(scroll_overlay().object, -1);
  EXPECT_EQ(pixels(around), before);
}

TEST_F(ScrollBars, AnOverlayFromADragIsErasedToThePictureBeforeIt) {
  // Without frame widths a pressed thumb takes the second pressed shade.
  sd_.track_kind = 9, sd_.track_width = 0;
  sd_.thumb = {1, 0, 0, 0};
  std::vector<const char16_t*> lines(30, u"line");
  fill(lines);
  const QeRect track{275, -215, 14, 150};
  bar(list(), track, 20, 4, kBarNormal);
  const std::vector<uint32_t> before = pixels(track);
  EXPECT_NE(before, std::vector<uint32_t>(before.size(), before[0])) << "a track and a thumb";

  slider_interaction().dragging = true;
  bar(list(), track, 20, 4, kBarPressed);
  slider_interaction().dragging = false;
  EXPECT_EQ(scroll_overlay().object, list()->name);
  EXPECT_NE(pixels(track), before) << "the pressed thumb shows";

  draw_env* env = alloc_env();
  ASSERT_EQ(select_window_area(head(tree_), 0), 0);
  erase_scroll_overlay();
  free_env(env);
  EXPECT_EQ(scroll_overlay().object, -1);
  EXPECT_EQ(pixels(track), before);
}

TEST_F(ScrollBars, SliderInsetsRoundTripThroughExt) {
  const SliderInsets in{3, 250, 7, 0};
  const SliderInsets out = unpack_slider_insets(pack_slider_insets(in));
  EXPECT_EQ(out.left, 3);
  EXPECT_EQ(out.bottom, 250);
  EXPECT_EQ(out.width, 7);
  EXPECT_EQ(out.height, 0);
  EXPECT_EQ(unpack_slider_insets(pack_slider_insets({-4, 300, 0, 0})).left, 0) << "clamped to a byte";
  EXPECT_EQ(unpack_slider_insets(pack_slider_insets({-4, 300, 0, 0})).bottom, 255);
}

}  // namespace
}  // namespace qe::test
