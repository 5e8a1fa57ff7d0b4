// Element boxes of a box's drawing pass and the bounding boxes of its entries.
#include "server/vector/gbox/element_boxes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "server/core/memory.h"
#include "server/vector/gbox/name_table.h"
#include "server/vector/gbox/raster_caches.h"
#include "server/vector/gbox/refresh_rects.h"
#include "server/vector/gbox/render_caches.h"
#include "server/vector/gbox/view_geometry.h"
#include "tests/server/objects/object_fixture.h"

namespace qe::test {
namespace {

class ElementBoxes : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("gbox"), 0);
    tree_ = make_tree({QE_G_BOX});
    object_ = find_obj(tree_, 0);
    box_ = gbox_of_object(object_);
    ASSERT_NE(box_, nullptr);
    elements_.assign(5, vector_element{});
    box_->elements = elements_.data();
    box_->element_count = 5;
  }
  void TearDown() override {
    free_element_boxes(box_->element_boxes, box_->element_box_count);
    box_->element_boxes = nullptr;
    box_->elements = nullptr;
    box_->element_count = 0;
    ObjectModel::TearDown();
  }
  // Five drawn boxes, each with a raster.
  void drawn() {
    box_->element_boxes = static_cast<gbox_element_box*>(mem_alloc(5 * sizeof(gbox_element_box)));
    box_->element_box_count = 5;
    for (int32_t i = 0; i < 5; ++i) {
      box_->element_boxes[i] = {i, i + 10, 2 * i, 2 * i + 10, {raster(i, 2 * i), nullptr}};
    }
  }
  // An element raster owning a surface and both buffers, so that a missed free shows as a leak.
  static gbox_element_raster* raster(int32_t x, int32_t y) {
    auto* r = static_cast<gbox_element_raster*>(mem_alloc(sizeof(gbox_element_raster)));
    r->surface = static_cast<display_rec*>(mem_alloc(sizeof(display_rec)));
    r->pixels[0] = mem_alloc(16), r->pixels[1] = mem_alloc(8);
    r->x = x, r->y = y;
    return r;
  }

  int32_t tree_ = -1;
  obj_rec* object_ = nullptr;
  gbox_rec* box_ = nullptr;
  std::vector<vector_element> elements_;
};

TEST_F(ElementBoxes, ResetClearsARangeOrRemakesTheArray) {
  struct Case {
    const char* what;
    int32_t first, count;
    std::vector<bool> cleared;
  };
  const Case cases[] = {
      {"a range", 1, 2, {false, true, true, false, false}},
      {"a range past the end", 3, 100, {false, false, false, true, true}},
      {"a range before the start", -2, 3, {true, false, false, false, false}},
  };
  for (const Case& c : cases) {
    drawn();
    gbox_element_box* before = box_->element_boxes;
    figure_style vs{};
    vs.flags = kStyleAccelerated;
    reset_element_boxes(object_, c.first, c.count, &vs);
    EXPECT_EQ(box_->element_boxes, before) << c.what;
    EXPECT_EQ(vs.element_boxes, before) << c.what;
    EXPECT_EQ(vs.flags, kStyleElementBoxes) << c.what;
    for (int32_t i = 0; i < 5; ++i) {
      const gbox_element_box& b = box_->element_boxes[i];
      EXPECT_EQ(b.x1 == 0 && b.rasters[0] == nullptr, c.cleared[i]) << c.what << " " << i;
    }
    free_element_boxes(box_->element_boxes, 5);
    box_->element_boxes = nullptr;
  }
  // The whole array: a fresh one, one cleared box per element.
  drawn();
  figure_style vs{};
  reset_element_boxes(object_, 0, 5, &vs);
  ASSERT_NE(box_->element_boxes, nullptr);
  EXPECT_EQ(vs.element_boxes, box_->element_boxes);
  EXPECT_EQ(box_->element_box_count, 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(box_->element_boxes[i].x1 + box_->element_boxes[i].y1, 0) << i;
}

TEST_F(ElementBoxes, ResetLeavesTheSnapshotBoxAlone) {
  drawn();
  gbox_element_box* before = box_->element_boxes;
  figure_style vs{};
  vs.accel_object = object_;
  reset_element_boxes(object_, 0, 5, &vs);
  EXPECT_EQ(box_->element_boxes, before);
  EXPECT_EQ(box_->element_boxes[2].x1, 12);
  EXPECT_EQ(vs.flags, kStyleAccelerated);
  EXPECT_EQ(vs.element_boxes, nullptr);
}

TEST_F(ElementBoxes, ShiftMovesDrawnBoxesOnly) {
  struct Case {
    const char* what;
    int32_t view_type, zoom_w, zoom_h, dx, dy;
    int32_t x0, y0;  // of the drawn box that starts at {4, 8}
  };
  const Case cases[] = {
      {"plain view", kViewAnisotrop, 0, 0, 6, -3, 10, 5},
      {"pixel zoom divides by the factors", kViewFixedPixelSize | kViewPixelZoom, 3, 2, 6, -4, 6, 6},
      {"fixed size without pixel zoom", kViewFixedPixelSize, 3, 2, 6, -4, 10, 4},
  };
  for (const Case& c : cases) {
    std::vector<gbox_element_box> boxes = {
        {4, 14, 8, 18, {raster(4, 8), raster(1, 2)}}, {0, 0, 0, 0, {raster(0, 0)}}, {-5, 3, -5, 0, {}}};
    gbox_rec box{};
    box.stored[kGboxViewType] = c.view_type;
    box.stored[kGboxViewRect + 2] = c.zoom_w, box.stored[kGboxViewRect + 3] = c.zoom_h;
    box.element_boxes = boxes.data();
    box.element_box_count = 3;
    gbox_shift_element_boxes(&box, c.dx, c.dy);
    EXPECT_EQ(boxes[0].x0, c.x0) << c.what;
    EXPECT_EQ(boxes[0].y0, c.y0) << c.what;
    EXPECT_EQ(boxes[0].x1 - boxes[0].x0, 10) << c.what;
    EXPECT_EQ(boxes[0].y1 - boxes[0].y0, 10) << c.what;
    EXPECT_EQ(boxes[1].x0 + boxes[1].x1 + boxes[1].y0 + boxes[1].y1, 0) << c.what;  // never drawn
    EXPECT_NE(boxes[2].x0, -5) << c.what;  // ends at 0 on one axis only: drawn
    // The rasters travel with their box.
    EXPECT_EQ(boxes[0].rasters[0]->x, c.x0) << c.what;
    EXPECT_EQ(boxes[0].rasters[0]->y, c.y0) << c.what;
    EXPECT_EQ(boxes[0].rasters[1]->x - 1, c.x0 - 4) << c.what;
    EXPECT_EQ(boxes[0].rasters[1]->y - 2, c.y0 - 8) << c.what;
    EXPECT_EQ(boxes[1].rasters[0]->x, 0) << c.what;
    for (gbox_element_box& b : boxes) free_element_raster(b.rasters[0]), free_element_raster(b.rasters[1]);
  }
}

TEST_F(ElementBoxes, SnapshotCopiesAndClearsTheSurface) {
  std::vector<uint8_t> pixels(32);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i + 1);
  const std::vector<uint8_t> first = pixels;
  display_rec d{};
  d.pixels = pixels.data();
  d.pixels_size = 32;
  ASSERT_EQ(CreateAnimateAccellerators(object_, &d, 7), 0);
  ASSERT_NE(box_->accel_snapshot, nullptr);
  EXPECT_EQ(std::memcmp(box_->accel_snapshot, first.data(), 32), 0);
  EXPECT_EQ(pixels, std::vector<uint8_t>(32, 0));
  EXPECT_EQ(box_->accel_count, 7);
  EXPECT_EQ(box_->accel_size, 32);
  EXPECT_TRUE(box_->stored[kGboxFlagsWord] & kGboxAccelerated);
  // A second snapshot replaces the first (the memory check sees a leak otherwise).
  pixels[3] = 9;
  ASSERT_EQ(CreateAnimateAccellerators(object_, &d, 9), 0);
  EXPECT_EQ(static_cast<uint8_t*>(box_->accel_snapshot)[3], 9);
  EXPECT_EQ(box_->accel_count, 9);
  // Without pixels nothing changes.
  display_rec empty{};
  EXPECT_EQ(CreateAnimateAccellerators(object_, &empty, 11), -1);
  EXPECT_EQ(box_->accel_count, 9);
  gbox_free_cache(box_);
  EXPECT_EQ(box_->accel_snapshot, nullptr);
}

TEST_F(ElementBoxes, SnapshotKeepsACopyOfTheLastSpriteOfThePass) {
  uint8_t pixels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  display_rec d{};
  d.pixels = pixels, d.pixels_size = 8;
  uint8_t first[4] = {9, 9, 9, 9}, last[6] = {10, 11, 12, 13, 14, 15}, work[2] = {};
  gbox_sprite sprites[2] = {{0, 0, 2, 2, first, nullptr, 4, 0}, {3, 4, 3, 2, last, work, 6, 77}};
  pass_sprites = sprites, pass_sprite_count = 2;
  ASSERT_EQ(CreateAnimateAccellerators(object_, &d, 3), 0);
  ASSERT_NE(box_->accel_sprite, nullptr);
  const gbox_sprite& kept = *box_->accel_sprite;
  EXPECT_EQ(kept.x, 3);
  EXPECT_EQ(kept.w, 3);
  EXPECT_EQ(kept.word, 77);
  EXPECT_EQ(kept.work, nullptr);  // the pass's buffer is not shared
  ASSERT_NE(kept.pixels, last);
  EXPECT_EQ(std::memcmp(kept.pixels, last, 6), 0);
  // A later snapshot in a pass without sprites keeps the sprite it has.
  pass_sprites = nullptr, pass_sprite_count = 0;
  ASSERT_EQ(CreateAnimateAccellerators(object_, &d, 4), 0);
  EXPECT_NE(box_->accel_sprite, nullptr);
  gbox_free_cache(box_);
  EXPECT_EQ(box_->accel_sprite, nullptr);
}

TEST_F(ElementBoxes, FreeingTheCachesLeavesTheRendererNothingStale) {
  auto* blocks = static_cast<block_cache_entry*>(mem_alloc(2 * sizeof(block_cache_entry)));
  blocks[0].points = mem_alloc(40), blocks[1].points = mem_alloc(24);
  auto* shapes = static_cast<shape_cache_entry*>(mem_alloc(sizeof(shape_cache_entry)));
  shapes[0].input = mem_alloc(16), shapes[0].output = mem_alloc(32);
  box_->block_cache = blocks, box_->block_count = 2;
  box_->shape_cache = shapes, box_->shape_count = 1;
  int other = 0;
  // The renderer works with this box's block cache and some other shape cache.
  const cache_pair saved = current_cache_pair;
  current_cache_pair = {blocks, &other, 2, 5};
  gbox_free_cache(box_);
  EXPECT_EQ(box_->block_cache, nullptr);
  EXPECT_EQ(box_->shape_cache, nullptr);
  EXPECT_EQ(box_->block_count + box_->shape_count, 0);
  EXPECT_EQ(current_cache_pair.ellipse_cache, nullptr);
  EXPECT_EQ(current_cache_pair.ellipse_count, 0);
  EXPECT_EQ(current_cache_pair.shape_cache, &other);
  EXPECT_EQ(current_cache_pair.shape_count, 5);
  current_cache_pair = saved;
  gbox_free_cache(box_);  // twice is harmless
}

TEST_F(ElementBoxes, DirectDrawingStopsOnlyForTheRedrawnBoxAndItsWindow) {
  const int32_t tree = make_tree({QE_G_BOX, QE_G_BOX}, 10);
  // Inserting may move the records.
  object_ = find_obj(tree_, 0);
  box_ = gbox_of_object(object_);
  ASSERT_NE(box_, nullptr);
  obj_rec* first = find_obj(tree, 10);
  obj_rec* second = find_obj(tree, 11);
  obj_rec* window = tree_head(first);
  ASSERT_NE(window, nullptr);
  for (obj_rec* o : {first, second, window, object_}) EXPECT_TRUE(direct_draw_allowed(o));
  gbox_redrawn_object = first;
  EXPECT_FALSE(direct_draw_allowed(first));
  EXPECT_FALSE(direct_draw_allowed(window));
  EXPECT_TRUE(direct_draw_allowed(second));
  EXPECT_TRUE(direct_draw_allowed(object_));  // another window's box
  gbox_redrawn_object = nullptr;
  EXPECT_TRUE(direct_draw_allowed(first));
}

TEST(EntryBoxes, ClampIntoTheRaster) {
  struct Case {
    int32_t in[4], out[4];  // x0, x1, y0, y1
  };
  const Case cases[] = {
      {{10, 20, 30, 40}, {10, 20, 30, 40}},
      {{-5, 200, -1, 70}, {0, 99, 0, 49}},
      {{150, 300, 60, 90}, {99, 99, 49, 49}},
  };
  std::vector<gbox_name_entry> entries(std::size(cases));
  for (size_t i = 0; i < entries.size(); ++i) std::copy_n(cases[i].in, 4, entries[i].bounds);
  gbox_rec box{};
  box.raster_width = 100, box.raster_height = 50;
  box.entries = entries.data();
  box.entry_count = static_cast<int32_t>(entries.size());
  clamp_entry_boxes(&box);
  for (size_t i = 0; i < entries.size(); ++i)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(entries[i].bounds[k], cases[i].out[k]) << i << " " << k;
  clamp_entry_boxes(nullptr);
}

}  // namespace
}  // namespace qe::test
