// Merging and compacting refresh rectangles, the rectangles of changed
// elements, and moving pixels of a box's raster.
#include "server/vector/gbox/refresh_rects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "server/core/memory.h"
#include "tests/server/objects/object_fixture.h"

namespace qe {
// For comparing lists in the tests below.
inline bool operator==(const QeRect& a, const QeRect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
inline void PrintTo(const QeRect& r, std::ostream* os) {
  *os << "{" << r.x << "," << r.y << "," << r.w << "," << r.h << "}";
}
}  // namespace qe

namespace qe::test {
namespace {

using Rects = std::vector<QeRect>;

gbox_element_box eb(int32_t x0, int32_t x1, int32_t y0, int32_t y1) { return {x0, x1, y0, y1, {nullptr, nullptr}}; }

Rects merged(Rects r) {
  r.resize(size_t(merge_rects(r.data(), int32_t(r.size()))));
  return r;
}

TEST(RefreshRects, MergingTradesAThousandPixelsForOneRectangle) {
  struct Case {
    const char* what;
    Rects in, out;
  };
  const Case cases[] = {
      {"small squares 5 px apart", {{0, 0, 10, 10}, {15, 0, 10, 10}}, {{0, 0, 25, 10}}},
      {"large squares 50 px apart", {{0, 0, 100, 100}, {150, 0, 100, 100}}, {{0, 0, 100, 100}, {150, 0, 100, 100}}},
      {"a third one crosses the box",
       {{0, 0, 10, 10}, {15, 0, 10, 10}, {12, -100, 1, 300}},
       {{0, 0, 10, 10}, {15, 0, 10, 10}, {12, -100, 1, 300}}},
      {"one column touching vertically", {{0, 0, 200, 100}, {0, 100, 200, 50}}, {{0, 0, 200, 150}}},
      {"one row touching horizontally", {{0, 0, 100, 200}, {100, 0, 100, 200}}, {{0, 0, 200, 200}}},
      {"merged one merges on", {{0, 0, 10, 10}, {300, 0, 10, 10}, {12, 0, 10, 10}, {24, 0, 10, 10}},
       {{0, 0, 34, 10}, {300, 0, 10, 10}}},
  };
  for (const Case& c : cases) EXPECT_EQ(merged(c.in), c.out) << c.what;
}

TEST(RefreshRects, SubtractingCutsTheLaterRectangle) {
  struct Case {
    const char* what;
    QeRect a, b;
    int result;
    QeRect left, second;
  };
  const Case cases[] = {
      {"apart", {0, 0, 10, 10}, {20, 0, 10, 10}, 0, {20, 0, 10, 10}, {}},
      {"b inside a", {0, 0, 10, 10}, {2, 2, 4, 4}, 1, {2, 2, 4, 4}, {}},
      {"a covers b's bottom", {0, 0, 100, 10}, {10, 5, 10, 20}, 2, {10, 10, 10, 15}, {}},
      {"a covers a corner", {0, 0, 10, 10}, {5, 5, 10, 10}, 3, {5, 10, 10, 5}, {10, 5, 5, 5}},
      {"a inside b leaves b whole", {5, 5, 2, 2}, {0, 0, 20, 20}, 0, {0, 0, 20, 20}, {}},
  };
  for (const Case& c : cases) {
    QeRect b = c.b, second{};
    EXPECT_EQ(rect_subtract(c.a, &b, &second), c.result) << c.what;
    if (c.result != 1) {
      EXPECT_EQ(b, c.left) << c.what;
    }
    if (c.result == 3) {
      EXPECT_EQ(second, c.second) << c.what;
    }
  }
}

TEST(RefreshRects, CompactingLeavesNoOverlapAndNoEmptyRectangle) {
  const Rects given = {{0, 0, 300, 300}, {250, 250, 300, 300}, {10, 10, 0, 5}, {1000, 0, 50, 50}};
  int32_t count = int32_t(given.size());
  auto* list = static_cast<QeRect*>(mem_alloc(long(count * sizeof(QeRect))));
  std::memcpy(list, given.data(), given.size() * sizeof(QeRect));
  list = compact_rects(list, &count);
  int64_t covered = 0;
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_GT(list[i].w, 0);
    EXPECT_GT(list[i].h, 0);
    covered += int64_t(list[i].w) * list[i].h;
    for (int32_t j = i + 1; j < count; ++j) {
      const bool overlap = list[i].x < list[j].x + list[j].w && list[j].x < list[i].x + list[i].w &&
                           list[i].y < list[j].y + list[j].h && list[j].y < list[i].y + list[i].h;
      EXPECT_FALSE(overlap) << i << " " << j;
    }
  }
  EXPECT_EQ(covered, 90000 + 90000 - 2500 + 2500);  // the union, every pixel once
  mem_free(list);
}

TEST(RefreshRects, NormalizingTurnsNegativeSizes) {
  EXPECT_EQ(normalize_rect(10, 20, -5, -3), (QeRect{6, 18, 5, 3}));
  EXPECT_EQ(normalize_rect(10, 20, 5, 3), (QeRect{10, 20, 5, 3}));
}

class ChangedRects : public ObjectModel {
 protected:
  void SetUp() override {
    ObjectModel::SetUp();
    ASSERT_GE(make_rsc("gbox"), 0);
    const int32_t tree = make_tree({QE_G_BOX});
    object_ = find_obj(tree, 0);
    ASSERT_NE(object_, nullptr);
    box_ = gbox_of_object(object_);
    ASSERT_NE(box_, nullptr);
    box_->raster_width = 400;
    box_->raster_height = 300;
  }
  void TearDown() override {
    mem_free(list_);
    box_->element_boxes = nullptr;
    ObjectModel::TearDown();
  }
  void boxes(std::vector<gbox_element_box> b) {
    boxes_ = std::move(b);
    box_->element_boxes = boxes_.data();
    box_->element_box_count = int32_t(boxes_.size());
  }
  Rects run(const uint8_t* changed = nullptr) {
    list_ = g_changed_rects(object_, list_, &count_, 0, box_->element_box_count, changed);
    return Rects(list_, list_ + count_);
  }

  obj_rec* object_ = nullptr;
  gbox_rec* box_ = nullptr;
  std::vector<gbox_element_box> boxes_;
  QeRect* list_ = nullptr;
  int32_t count_ = 0;
};

TEST_F(ChangedRects, OverlappingBoxesJoinAndSeparateOnesStay) {
  boxes({eb(10, 19, 10, 19), eb(15, 30, 15, 30), eb(0, 0, 0, 0), eb(100, 109, 200, 209)});
  EXPECT_EQ(run(), (Rects{{10, 10, 21, 21}, {100, 200, 10, 10}}));
  // Only the marked elements count.
  mem_free(list_);
  list_ = nullptr, count_ = 0;
  const uint8_t changed[1] = {0x08};
  EXPECT_EQ(run(changed), (Rects{{100, 200, 10, 10}}));
}

TEST_F(ChangedRects, ManySeparateElementsRedrawTheWholeBox) {
  std::vector<gbox_element_box> b;
  for (int i = 0; i < 150; ++i) b.push_back(eb((i % 15) * 20 + 1, (i % 15) * 20 + 5, (i / 15) * 20 + 1, (i / 15) * 20 + 5));
  boxes(b);
  EXPECT_EQ(run(), (Rects{{0, 0, 400, 300}}));
}

TEST_F(ChangedRects, TheMarginIsClippedAtTheRasterEdge) {
  box_->stored[kGboxFlagsWord] |= kGboxMarginFlag;
  boxes({eb(0, 9, 2, 11), eb(395, 399, 500, 600)});
  EXPECT_EQ(run(), (Rects{{0, 0, 14, 16}}));
}

TEST_F(ChangedRects, AGivenListPastTheScratchBecomesTheWholeBox) {
  count_ = kChangedRectsRoom + 1;
  list_ = static_cast<QeRect*>(mem_alloc(long(count_) * long(sizeof(QeRect))));
  for (int32_t i = 0; i < count_; ++i) list_[i] = {i % 400, i % 300, 1, 1};
  boxes({eb(10, 19, 10, 19)});
  EXPECT_EQ(run(), (Rects{{0, 0, 400, 300}}));
}

TEST(ScrollBitmapTest, MovesAlongOneAxisOnly) {
  constexpr int32_t w = 6, h = 4;
  std::vector<uint32_t> px(w * h);
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i + 1);
  const std::vector<uint32_t> before = px;
  for (auto d : {std::pair{0, 0}, std::pair{1, 1}, std::pair{-2, 3}}) {
    EXPECT_EQ(ScrollBitmap(reinterpret_cast<uint8_t*>(px.data()), w, h, d.first, d.second), -1);
    EXPECT_EQ(px, before);
  }
  ASSERT_EQ(ScrollBitmap(reinterpret_cast<uint8_t*>(px.data()), w, h, 2, 0), 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 2; x < w; ++x) EXPECT_EQ(px[y * w + x], before[y * w + x - 2]) << x << "," << y;
  px = before;
  ASSERT_EQ(ScrollBitmap(reinterpret_cast<uint8_t*>(px.data()), w, h, 0, -1), 0);
  for (int32_t y = 0; y + 1 < h; ++y)
    for (int32_t x = 0; x < w; ++x) EXPECT_EQ(px[y * w + x], before[(y + 1) * w + x]) << x << "," << y;
}

}  // namespace
}  // namespace qe::test
