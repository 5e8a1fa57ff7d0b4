// Pictures of single objects for the web display: one object drawn alone
// into a shadow display of its own size, with the window left as it was.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "server/render/display_rec.h"
#include "server/render/object_draw.h"
#include "server/render/object_geometry.h"
#include "server/render/object_pictures.h"
#include "server/render/shadow_displays.h"
#include "tests/server/forms/form_open_fixture.h"

namespace qe::test {
namespace {

class ObjectPictures : public FormOpen {
 protected:
  void SetUp() override {
    FormOpen::SetUp();
    tree_ = window_tree(100, 100, 200, 120, 2);
    window_ = open(tree_);
    ASSERT_GT(window_, 0);
    first_ = find_obj(tree_, text_number(tree_, 0));
    second_ = find_obj(tree_, text_number(tree_, 1));
    ASSERT_TRUE(first_ && second_);
    // The second text lies over the first.
    second_->x = first_->x, second_->y = first_->y;
  }
  void TearDown() override {
    set_object_drawer(QE_TEXT, {});
    FormOpen::TearDown();
  }
  // Records the objects drawn and the font height each had.
  void record_drawing(int32_t type) {
    set_object_drawer(type, [this](obj_rec* o, obj_rec*, const frame_style&, int32_t, int32_t) {
      drawn_.push_back({o->name, o->font_height});
      return 0;
    });
  }
  struct Drawn {
    int32_t name;
    int32_t font_height;
  };
  // What a picture may not change.
  struct Snapshot {
    std::vector<std::array<int32_t, 6>> objects;  // x, y, width, height, type, attr
    int32_t x, y, w, h;
    void* areas;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot() {
    Snapshot s;
    for (obj_rec* o = head(tree_); o->typ != QE_END_OF_TREE; ++o)
      s.objects.push_back({o->x, o->y, o->width, o->height, o->typ, int32_t(o->attr)});
    const window_rec* w = record(window_);
    s.x = w->x, s.y = w->y, s.w = w->w, s.h = w->h, s.areas = w->area_record;
    return s;
  }
  int32_t tree_ = -1, window_ = 0;
  obj_rec* first_ = nullptr;
  obj_rec* second_ = nullptr;
  std::vector<Drawn> drawn_;
};

TEST_F(ObjectPictures, TheObjectIsDrawnAloneAndTheWindowIsAsBefore) {
  record_drawing(QE_TEXT);
  const Snapshot before = snapshot();
  QeRect r{};
  shadow_display_entry* e = render_object_offscreen(record(window_), text_number(tree_, 0), &r);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->rect[2], first_->width);
  EXPECT_EQ(e->rect[3], first_->height);
  EXPECT_EQ(r.x, first_->x);
  EXPECT_EQ(r.w, first_->width);
  DestroyShadowDisplay(e);
  // The text behind it in the tree took no part.
  ASSERT_EQ(drawn_.size(), 1u);
  EXPECT_EQ(drawn_[0].name, text_number(tree_, 0));
  EXPECT_EQ(snapshot(), before);
  EXPECT_EQ(cur_shadow_display, nullptr);
}

TEST_F(ObjectPictures, TheDesignFontHeightStandsInFor0xff) {
  record_drawing(QE_TEXT);
  first_->font_height = 0xff;
  shadow_display_entry* e = render_object_offscreen(record(window_), text_number(tree_, 0), nullptr);
  ASSERT_NE(e, nullptr);
  DestroyShadowDisplay(e);
  ASSERT_EQ(drawn_.size(), 1u);
  EXPECT_NE(drawn_[0].font_height, 0xff);
  EXPECT_GT(drawn_[0].font_height, 0);
  EXPECT_EQ(first_->font_height, 0xff);
}

TEST_F(ObjectPictures, LinesThickerThan4AcrossAreNotDrawn) {
  struct Case {
    int16_t type;
    int32_t width, height;
    bool drawn;
  };
  const Case cases[] = {
      // With a thickness of 2 the outer rectangle is 2 larger across.
      {QE_H_LINE, 40, 3, false}, {QE_H_LINE, 40, 2, true}, {QE_V_LINE, 3, 40, false}, {QE_V_LINE, 2, 40, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.width << "x" << c.height);
    first_->typ = c.type;
    first_->width = c.width, first_->height = c.height;
    first_->design = 2;  // a plain line 2 thick
    const QeRect outer = object_outer_rect(first_);
    shadow_display_entry* e = render_object_offscreen(record(window_), text_number(tree_, 0), nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->rect[2], outer.w);
    EXPECT_EQ(e->rect[3], outer.h);
    // Not drawn, the picture stays cleared to 0.
    const display_rec* d = e->display;
    bool clear = true;
    for (int32_t i = 0; i < d->pixels_size; ++i) clear = clear && d->pixels[i] == 0;
    EXPECT_EQ(clear, !c.drawn);
    DestroyShadowDisplay(e);
    first_->typ = QE_TEXT;
  }
}

TEST_F(ObjectPictures, FailuresGiveNullWithEverythingRestored) {
  record_drawing(QE_TEXT);
  const Snapshot before = snapshot();
  QeRect r{1, 2, 3, 4};
  EXPECT_EQ(render_object_offscreen(record(window_), 9999, &r), nullptr);
  EXPECT_EQ(r.x, 1);
  EXPECT_EQ(render_object_offscreen(nullptr, text_number(tree_, 0), &r), nullptr);
  // A full stack of shadow displays: no picture can be begun.
  std::vector<shadow_display_entry*> full;
  for (int32_t i = 0; i < kShadowStackSize; ++i) {
    int32_t rect[4] = {0, 0, 4, 4};
    if (shadow_display_entry* e = CreateShadowDisplay(rect, nullptr, -1)) full.push_back(e);
  }
  display_rec* const current = cur_shadow_display;
  EXPECT_EQ(render_object_offscreen(record(window_), text_number(tree_, 0), &r), nullptr);
  EXPECT_TRUE(drawn_.empty());
  EXPECT_EQ(cur_shadow_display, current);
  for (auto it = full.rbegin(); it != full.rend(); ++it) DestroyShadowDisplay(*it);
  EXPECT_EQ(snapshot(), before);
}

}  // namespace
}  // namespace qe::test
