#include "server/render/changed_box.h"

#include <gtest/gtest.h>

#include "server/render/display_rec.h"

namespace qe {
namespace {

struct ChangedBox : ::testing::Test {
  display_rec d{};
  bounding_box box{100, 0, 100, 0};
  void SetUp() override { d.changed_box = &box; }
  void TearDown() override {
    render_supersampling = 1;
    render_scroll_in_progress = false;
  }
};

TEST_F(ChangedBox, TakesBothCornersInAnyOrder) {
  extend_bounding_box(&d, 40, 30, 10, 50);
  EXPECT_EQ(box.x0, 10);
  EXPECT_EQ(box.x1, 40);
  EXPECT_EQ(box.y0, 30);
  EXPECT_EQ(box.y1, 50);
  extend_bounding_box(&d, 20, 35, 25, 40);  // inside: unchanged
  EXPECT_EQ(box.x0, 10);
  EXPECT_EQ(box.x1, 40);
}

TEST_F(ChangedBox, SupersampledCornersAreDivided) {
  render_supersampling = 4;
  extend_bounding_box(&d, 40, 80, 100, 8);
  EXPECT_EQ(box.x0, 10);
  EXPECT_EQ(box.x1, 25);
  EXPECT_EQ(box.y0, 2);
  EXPECT_EQ(box.y1, 20);
}

TEST_F(ChangedBox, NothingWhileAScrollIsInProgressOrWithoutABox) {
  render_scroll_in_progress = true;
  extend_bounding_box(&d, 1, 2, 3, 4);
  EXPECT_EQ(box.x0, 100);
  EXPECT_EQ(box.x1, 0);
  render_scroll_in_progress = false;
  d.changed_box = nullptr;
  extend_bounding_box(&d, 1, 2, 3, 4);
  extend_bounding_box(nullptr, 1, 2, 3, 4);
  EXPECT_EQ(box.x0, 100);
}

}  // namespace
}  // namespace qe
