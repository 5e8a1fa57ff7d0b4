// Named elements under a point, a box's switch, and its pointer cell, on a
// graphic box of a real tree.
#include "server/vector/gbox/hit_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/core/heap.h"
#include "server/core/memory.h"
#include "server/core/request_loop.h"
#include "server/objects/set_handlers.h"
#include "server/objects/window_areas.h"
#include "server/vector/gbox/attr_eval.h"
#include "server/vector/gbox/element_lists.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

vector_element el(int code, uint8_t p1 = 0, uint8_t p2 = 0, uint8_t p3 = 0, int32_t v1 = 0, int32_t v2 = 0) {
  return vector_element{static_cast<uint8_t>(code), p1, p2, p3, v1, v2};
}
int32_t halves(int32_t high, int32_t low) {
  return static_cast<int32_t>(static_cast<uint32_t>(high) << 16 | (static_cast<uint32_t>(low) & 0xffff));
}

class BoxHits : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("gbox"), 0);
    object_ = find_obj(make_tree({QE_G_BOX}), 0);
    ASSERT_NE(object_, nullptr);
    box_ = gbox_of_object(object_);
    ASSERT_NE(box_, nullptr);
    // A frameless box: its work area is its own rectangle.
    object_->attr |= 0x800;
    object_->elements = 0;
    object_->width = 200, object_->height = 100;
    error_word = 0;
  }
  void TearDown() override {
    free_gbox_items(box_);
    box_->elements = nullptr;
    box_->element_count = 0;
    for (int32_t h : handles_) {
      qe_free(qe_vector_handle_ptr(h));
      qe_vector_handle_remove(h);
    }
    ObjectModel::TearDown();
  }
  vector_element name(const std::string& text) {
    void* block = qe_alloc(static_cast<long>(text.size() + 1));
    std::memcpy(block, text.c_str(), text.size() + 1);
    handles_.push_back(qe_vector_handle_add(block));
    return el(kVName, 0, 0, 0, handles_.back());
  }
  // A named value range over positions 0..100 and values 0..10.
  void ranged(const std::string& n, uint8_t mode) {
    elements_.push_back(el(kVAnimationReference, 0, 0, static_cast<uint8_t>(elements_.size() % 100), halves(0, 100), 0));
    elements_.push_back(name(n));
    elements_.push_back(el(kVAnimateMode, mode, 0, 0, halves(0, 10), 0));
    elements_.push_back(el(kVPos));
    elements_.push_back(el(kVRect, 3, 0, 0, 10, 10));
  }
  void load() {
    box_->elements = elements_.data();
    box_->element_count = static_cast<int32_t>(elements_.size());
    gbox_index_elements(object_, box_);
  }
  gbox_name_entry& entry(const char* n) { return box_->entries[gbox_find_name(box_, n)]; }

  obj_rec* object_ = nullptr;
  gbox_rec* box_ = nullptr;
  std::vector<vector_element> elements_;
  std::vector<int32_t> handles_;
};

TEST_F(BoxHits, ABoxWithoutNamesFindsNothing) {
  elements_ = {el(kVPos), el(kVRect, 3, 0, 0, 10, 10)};
  load();
  EXPECT_EQ(find_g_element(object_, 0, 0), -1);
  EXPECT_EQ(find_g_element(nullptr, 0, 0), -1);
}

TEST_F(BoxHits, SliderEntriesAreTakenAtOnceAndPlainRangesAnywhere) {
  ranged("plain", 2);
  load();
  EXPECT_EQ(find_g_element(object_, 5, 5), gbox_find_name(box_, "plain"));
  elements_.clear();
  free_gbox_items(box_);
  ranged("plain", 2);
  ranged("slider", 3);
  load();
  ASSERT_TRUE(entry("slider").flags & kEntryModeSliderX);
  EXPECT_EQ(find_g_element(object_, 5, 5), gbox_find_name(box_, "slider"));
}

TEST_F(BoxHits, AKnobIsFoundOnlyInsideItsSquare) {
  ranged("knob", 2);
  load();
  gbox_name_entry& k = entry("knob");
  // A horizontal path of 100 units, the knob at half of it.
  k.path = static_cast<int32_t*>(mem_alloc(2 * 4 * sizeof(int32_t)));
  k.path[4] = 100;
  k.path_count = 2;
  k.flags |= kEntryAlongPath;
  k.s.pos = 50;
  k.s.range_length = 100;
  k.s.knob_radius = 4;
  area_rec work;
  ASSERT_GE(calc_obj_work_area(object_, &work, -1, -1), 0);
  const QeRect c = work.rect[kAreaClient];
  struct Case {
    int32_t dx, dy;
    bool hit;
  } cases[] = {{50, 0, true}, {46, -4, true}, {53, 3, true}, {54, 0, false}, {50, 4, false}, {20, 0, false}};
  for (const Case& t : cases)
    EXPECT_EQ(find_g_element(object_, c.x + t.dx, c.y + t.dy), t.hit ? gbox_find_name(box_, "knob") : -1)
        << t.dx << "," << t.dy;
}

TEST_F(BoxHits, ASwitchSetsTheFirstValueRangeToItsEnds) {
  elements_ = {el(kVPos), name("lamp"), el(kVRect, 3)};
  load();
  EXPECT_EQ(set_switch(object_, 1), -1);
  EXPECT_EQ(error_word, 0);
  elements_.clear();
  free_gbox_items(box_);
  ranged("valve", 2);
  load();
  EXPECT_EQ(set_switch(object_, 1), 1);
  EXPECT_EQ(entry("valve").s.value, 10);
  EXPECT_EQ(entry("valve").s.pos, 100);
  EXPECT_EQ(set_switch(object_, 0), 1);
  EXPECT_EQ(entry("valve").s.value, 0);
  EXPECT_EQ(entry("valve").s.pos, 0);
}

TEST_F(BoxHits, ThePointerCellFollowsZoomAndScroll) {
  box_->zoom_pairs[0] = 2, box_->zoom_pairs[1] = 1, box_->zoom_pairs[2] = 3, box_->zoom_pairs[3] = 1;
  box_->view_offset[0] = 4, box_->view_offset[1] = 0;
  area_rec work;
  ASSERT_GE(calc_obj_work_area(object_, &work, -1, -1), 0);
  const QeRect c = work.rect[kAreaClient];
  int32_t column = -1, row = -1;
  ASSERT_TRUE(gbox_cursor_cell(object_, c.x + 24, c.y + 30, &column, &row));
  EXPECT_EQ(column, 10);
  EXPECT_EQ(row, 10);
  box_->zoom_pairs[0] = 0;
  EXPECT_FALSE(gbox_cursor_cell(object_, c.x + 24, c.y + 30, &column, &row)) << "no scale, no cell";
}

TEST_F(BoxHits, RasterDepthAndElementFonts) {
  EXPECT_EQ(gbox_raster_depth(nullptr), 8);
  box_->stored[kGboxFlagsWord] |= 0x400000;
  EXPECT_EQ(gbox_raster_depth(object_), 32);
  const vector_element e[] = {el(kVFont, 0, 0, 0, 12, 0), el(kVPos), el(kVFont, 0, 0, 0, 20, 1), el(kVLine)};
  EXPECT_EQ(select_element_font(e, 3), 2);
  EXPECT_EQ(select_element_font(e, 1), 0);
  EXPECT_EQ(select_element_font(e + 1, 0), -1);
  EXPECT_EQ(select_element_font(nullptr, 3), -1);
}

}  // namespace
}  // namespace qe::test
