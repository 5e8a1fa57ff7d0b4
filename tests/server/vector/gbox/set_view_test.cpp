// The view arithmetic of a graphic box: zoom pairs, limits, scroll bars,
// repeats and refusals, read from the box's stored words and the trace.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "server/core/memory.h"
#include "server/objects/lookup.h"
#include "server/objects/object.h"
#include "server/objects/text_queries.h"
#include "server/objects/window_areas.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/set_view.h"
#include "server/vector/gbox/view_geometry.h"
#include "server/vector/gbox/view_state.h"
#include "tests/server/objects/object_fixture.h"
#include "tests/server/protocol_lines.h"

namespace qe::test {
namespace {

inline constexpr int kFlagTrace = 214;

class SetView : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("view"), 0);
    tree_ = make_tree({QE_G_BOX, QE_TEXT});
    object_ = find_obj(tree_, 0);
    box_ = gbox_of_object(object_);
    ASSERT_NE(box_, nullptr);
    object_->width = 100, object_->height = 50;
    object_->attr |= 0x800;  // no frame and no bars: the work area is the object
  }
  int32_t api(int32_t type, std::vector<int32_t> whole, std::vector<int32_t> view, int32_t id = 0) {
    return set_g_view_of(tree_, id, type, whole.data(), view.data());
  }
  std::vector<int32_t> words(int first, int n) const {
    return std::vector<int32_t>(box_->stored + first, box_->stored + first + n);
  }
  QeRect area() const {
    area_rec a;
    EXPECT_EQ(calc_obj_work_area(object_, &a, -1, -1), 0);
    return a.rect[kAreaClient];
  }
  std::vector<int32_t> pairs() const { return std::vector<int32_t>(box_->zoom_pairs, box_->zoom_pairs + 4); }

  int32_t tree_ = -1;
  obj_rec* object_ = nullptr;
  gbox_rec* box_ = nullptr;
};

TEST_F(SetView, FixedPixelSizeTakesItsZoomFromTheViewWords) {
  struct Case {
    const char* name;
    std::vector<int32_t> view;
    std::vector<int32_t> zooms, pairs;
  };
  const Case cases[] = {
      {"four -1 words: zoom 1", {-1, -1, -1, -1}, {1, 1}, {1, 1, 1, 1}},
      {"0 counts as 1", {0, 0, 0, 0}, {1, 1}, {1, 1, 1, 1}},
      {"magnified three times", {0, 0, 3, 2}, {3, 2}, {3, 1, 2, 1}},
      {"reduced four times", {0, 0, -4, -4}, {-4, -4}, {1, 4, 1, 4}},
      {"12 on a box 10 wide becomes 1", {0, 0, 12, 2}, {1, 2}, {1, 1, 2, 1}},
  };
  object_->width = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(api(kViewFixedPixelSize, {0, 0, 400, 300}, c.view), 0);
    EXPECT_EQ(words(kGboxViewRect + 2, 2), c.zooms);
    EXPECT_EQ(pairs(), c.pairs);
  }
}

TEST_F(SetView, AScaledViewStaysInsideThePicture) {
  struct Case {
    const char* name;
    std::vector<int32_t> view, stored_view;
  };
  const Case cases[] = {
      {"the whole picture", {0, 0, 1000, 500}, {0, 0, 1000, 500}},
      {"larger than the picture", {-50, -50, 4000, 4000}, {0, 0, 1000, 500}},
      {"past the right edge", {900, 0, 200, 500}, {800, 0, 200, 500}},
      {"left of the picture", {-30, 0, 200, 500}, {0, 0, 200, 500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(api(kViewAnisotrop, {0, 0, 1000, 500}, c.view), 0);
    EXPECT_EQ(words(kGboxViewRect, 4), c.stored_view);
    EXPECT_EQ(object_->elements, 0) << "a box without bars gets none";
  }
}

TEST_F(SetView, AnAnisotropicViewScalesEachAxisByItsPair) {
  ASSERT_EQ(api(kViewAnisotrop, {0, 0, 400, 400}, {0, 0, 400, 100}), 0);
  const QeRect a = area();
  // Work-area pixels over view units, in small terms.
  const std::vector<int32_t> z = pairs();
  EXPECT_EQ(int64_t(z[0]) * 400, int64_t(z[1]) * a.w);
  EXPECT_EQ(int64_t(z[2]) * 100, int64_t(z[3]) * a.h);
  EXPECT_LE(z[0], 4095);
}

TEST_F(SetView, AnIsotropicViewKeepsTheWorkAreasAspectInsideThePicture) {
  ASSERT_EQ(api(kViewIsotrop, {0, 0, 1000, 1000}, {0, 0, 400, 400}), 0);
  const int32_t w = box_->stored[kGboxViewRect + 2], h = box_->stored[kGboxViewRect + 3];
  const QeRect a = area();
  EXPECT_NEAR(double(w) / h, double(a.w) / a.h, 0.02);
  EXPECT_LE(w, 1000);
  EXPECT_LE(h, 1000);
  EXPECT_EQ(box_->zoom_pairs[0] * box_->zoom_pairs[3], box_->zoom_pairs[2] * box_->zoom_pairs[1]);
}

TEST_F(SetView, RefusalsLeaveTheBoxAsItWas) {
  ASSERT_EQ(api(kViewAnisotrop, {0, 0, 1000, 500}, {0, 0, 200, 100}), 0);
  const std::vector<int32_t> before = words(0, 9);
  struct Case {
    const char* name;
    int32_t id;
    std::vector<int32_t> whole;
    int16_t width;
    int32_t error;
    std::string line;
  };
  const Case cases[] = {
      {"a text object", 1, {0, 0, 10, 10}, 100, 0x0f0ad602, ""},
      {"a picture 0 wide", 0, {0, 0, 0, 10}, 100, -1, "\x9dreturn = -1, (1)"},
      {"no work area", 0, {0, 0, 10, 10}, 0, -1, "\x9dreturn = -1, (2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    object_->width = c.width;
    const int16_t bars = object_->elements;
    error_word = -1;
    set_state_flag(kFlagTrace);
    ProtocolLines protocol;
    EXPECT_EQ(api(kViewAnisotrop, c.whole, {0, 0, 5, 5}, c.id), -1);
    clear_state_flag(kFlagTrace);
    EXPECT_EQ(error_word, c.error);
    EXPECT_EQ(words(0, 9), before);
    EXPECT_EQ(object_->elements, bars) << "the scroll-bar word is restored";
    if (!c.line.empty()) {
      const auto lines = protocol.lines();
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines.back(), c.line);
    }
  }
}

TEST_F(SetView, AClientRepeatingTheStoredViewChangesNothing) {
  ASSERT_EQ(api(kViewAnisotrop, {0, 0, 1000, 500}, {100, 0, 200, 100}), 0);
  gbox_clear_draw_new(box_);
  set_state_flag(kFlagTrace);
  ProtocolLines protocol;
  EXPECT_EQ(api(kViewAnisotrop, {0, 0, 1000, 500}, {100, 0, 200, 100}), 0);
  clear_state_flag(kFlagTrace);
  const auto lines = protocol.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "\x9dreturn = 0, (3)");
  EXPECT_FALSE(box_->stored[kGboxFlagsWord] & kGboxDrawNew) << "nothing to draw again";
}

TEST_F(SetView, ScrollPositionsFollowTheView) {
  ASSERT_EQ(api(kViewAnisotrop, {0, 0, 1000, 500}, {0, 0, 200, 100}), 0);
  const GboxViewState& st = gbox_view_state(box_);
  // Pixels: 1000 units in 200 -> a range of (1000 - 200) / 2 horizontally.
  const int32_t h_range = st.scroll_range[1];
  EXPECT_GT(h_range, 0);
  EXPECT_EQ(st.scroll_pos[1], 0);
  ASSERT_EQ(set_g_view(object_, -1, kViewAnisotrop, 0, 0, 1000, 500, 800, 0, 200, 100), 0);
  EXPECT_EQ(gbox_view_state(box_).scroll_pos[1], h_range) << "at the right edge";
  EXPECT_EQ(box_->view_offset[0], -h_range);
}

}  // namespace
}  // namespace qe::test

namespace qe::test {
namespace {

TEST_F(SetView, EdgesWithinOnePixelOfThePictureSnapToIt) {
  // 1,000 units in 100 pixels: a pixel is ten units, five at half the view.
  struct Case {
    const char* name;
    int32_t x, w;
    int32_t stored_x, stored_w;
  };
  const Case cases[] = {
      {"three units from the left edge", 3, 500, 0, 500},
      {"four units from the left edge", 4, 500, 0, 500},
      {"a whole step from it", 5, 500, 5, 500},
      {"a view two units short of the picture", 0, 998, 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(api(kViewAnisotrop, {0, 0, 1000, 500}, {c.x, 0, c.w, 250}), 0);
    EXPECT_EQ(box_->stored[kGboxViewRect], c.stored_x);
    EXPECT_EQ(box_->stored[kGboxViewRect + 2], c.stored_w);
  }
}

TEST_F(SetView, LinkedTextsShowTheViewsEdgesInTheirFormats) {
  std::fill_n(box_->stored + 16, 5, -1);
  box_->stored[16] = 1;  // the text object shows the view's left edge
  box_->texts[0] = mem_wcsdup(u"%.1f;5");
  ASSERT_EQ(api(kViewAnisotrop, {0, 0, 1000, 500}, {200, 0, 500, 250}), 0);
  const char16_t* shown = get_text_of(1, tree_, -1);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(std::u16string(shown), u"205.0") << "200 moved by the format's offset";

  // Five ids 0 link nothing: the text keeps what it shows.
  std::fill_n(box_->stored + 16, 5, 0);
  ASSERT_EQ(api(kViewAnisotrop, {0, 0, 1000, 500}, {300, 0, 500, 250}), 0);
  EXPECT_EQ(std::u16string(get_text_of(1, tree_, -1)), u"205.0");
}

}  // namespace
}  // namespace qe::test
