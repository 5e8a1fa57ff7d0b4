// Where a named element is drawn: a figure that follows key frames gives its
// entry a place while it draws, so that moving it refreshes where it was and
// where it is rather than the whole box.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "library/core/heap.h"
#include "server/vector/gbox/draw_call.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/view_geometry.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

vector_element el(int code, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0, int32_t v1 = 0, int32_t v2 = 0) {
  return vector_element{uint8_t(code), p1, p2, p3, v1, v2};
}
int32_t halves(int32_t high, int32_t low) { return int32_t(uint32_t(high) << 16 | (uint32_t(low) & 0xffff)); }

constexpr int32_t kW = 200, kH = 40;
constexpr uint8_t kFollowsKeyFrames = 0x80, kAttrHorizontal = 20;

class EntryPlaces : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    standin_recording() = false;
    ASSERT_GE(make_rsc("places"), 0);
    void* block = qe_alloc(5);
    std::memcpy(block, "knob", 5);
    handle_ = qe_vector_handle_add(block);
    // A frame over the whole picture, then a 10 x 10 knob at x 10 that key
    // frames move 150 to the right over positions 0..100.
    elements_ = {el(kVPos, 0, 0, 0, 0, 0), el(kVRect, 0, 0, 0, kW - 1, kH - 1),
                 el(kVAnimationReference, 0, 0, 0, halves(0, 100), 0), el(kVName, 0, 0, 0, handle_, 0),
                 el(kVPos, 0, kFollowsKeyFrames, 0, 10, 15), el(kVFrect, 0, 0, 0, 20, 25),
                 el(kVAnimate, kAttrHorizontal, 0, 0, 0, 0), el(kVAnimate, kAttrHorizontal, 0, 0, 150, 100)};
    tree_ = make_tree(std::initializer_list<int16_t>{});
    obj_rec* o = find_obj(tree_, obj_insert(tree_, QE_G_BOX, 0, -1, nullptr, -1, -1));
    ASSERT_NE(o, nullptr);
    id_ = o->name;
    gbox_rec* b = gbox_of_object(o);
    ASSERT_NE(b, nullptr);
    o->width = kW, o->height = kH;
    b->stored[kGboxViewType] = kViewAnisotrop;
    const int32_t rect[4] = {0, 0, kW, kH};
    std::copy_n(rect, 4, b->stored + kGboxViewRect);
    std::copy_n(rect, 4, b->stored + kGboxWholeRect);
    b->elements = elements_.data(), b->element_count = int32_t(elements_.size());
    gbox_index_elements(o, b);
    ASSERT_EQ(b->entry_count, 1);
  }
  void TearDown() override {
    if (gbox_rec* b = gbox_of_object(box())) gbox_free_cache(b), free_gbox_items(b), b->elements = nullptr;
    qe_free(qe_vector_handle_ptr(handle_));
    qe_vector_handle_remove(handle_);
    ObjectModel::TearDown();
  }
  obj_rec* box() { return find_obj(tree_, id_); }
  gbox_rec* rec() { return gbox_of_object(box()); }
  // Moves the knob and draws only it again.
  void move_to(int32_t pos) {
    gbox_name_entry& knob = rec()->entries[0];
    knob.s.pos = pos;
    (void)gbox_scroll_pos(&knob.s, 1, knob.path_count);
    const int32_t name = 0;
    ASSERT_EQ(draw_g_obj(box(), kDrawAnimate | kDrawPartial, 0, kAllElements, nullptr, 0, &name, 1), 0);
  }
  // Whether one of the box's refresh rectangles holds the raster pixel.
  bool refreshed(int32_t x, int32_t y) {
    const gbox_rec* b = rec();
    for (int32_t i = 0; i < b->refresh_count; ++i) {
      const QeRect& r = b->refresh_rects[i];
      if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) return true;
    }
    return false;
  }

  std::vector<vector_element> elements_;
  int32_t handle_ = 0, tree_ = -1, id_ = -1;
};

TEST_F(EntryPlaces, MovingAKnobRefreshesWhereItWasAndWhereItIs) {
  ASSERT_EQ(draw_g_obj(box(), kDrawCacheOnly, 0, kAllElements, nullptr, 0, nullptr, 0), 0);
  // The whole drawing gave the knob its place.
  const gbox_name_entry& knob = rec()->entries[0];
  EXPECT_LE(knob.bounds[0], 10);
  EXPECT_GE(knob.bounds[1], 20);
  EXPECT_LT(knob.bounds[1], 40);
  move_to(100);
  ASSERT_GT(rec()->refresh_count, 0);
  int64_t area = 0;
  for (int32_t i = 0; i < rec()->refresh_count; ++i) area += int64_t(rec()->refresh_rects[i].w) * rec()->refresh_rects[i].h;
  EXPECT_LT(area, int64_t(kW) * kH / 4);  // not the whole box
  EXPECT_TRUE(refreshed(15, 20));         // where it was
  EXPECT_TRUE(refreshed(165, 20));        // where it is
  EXPECT_FALSE(refreshed(90, 20));        // between the two
  // The next move starts from the new place.
  move_to(50);
  EXPECT_TRUE(refreshed(165, 20));
  EXPECT_TRUE(refreshed(90, 20));
  EXPECT_FALSE(refreshed(15, 20));
}

}  // namespace
}  // namespace qe::test
