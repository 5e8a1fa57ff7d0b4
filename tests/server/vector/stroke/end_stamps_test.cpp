// End-symbol stamps of thin lines and the point handles of marked figures.
#include <algorithm>

#include "server/objects/lookup.h"
#include "server/vector/stroke/end_stamps.h"
#include "server/vector/wide_lines.h"
#include "tests/server/vector/surface_fixture.h"

namespace qe::test {
namespace {

class Stamps : public RasterTest {
 protected:
  void SetUp() override {
    RasterTest::SetUp();
    clear_end_stamps();
    clear_point_handles();
    vector_object_calls = 0;
  }
  void TearDown() override {
    clear_end_stamps();
    clear_point_handles();
    clear_state_flag(kFlagAntiAliasing);
    clear_state_flag(kFlagMeasureOnly);
    RasterTest::TearDown();
  }
  static int stamps_kept() {
    return int(std::count_if(end_stamps, end_stamps + kEndStamps, [](const end_stamp& s) { return s.pixels; }));
  }
};

TEST_F(Stamps, SetbacksByStyle) {
  int32_t e, d;
  line_end_size(1, 0x6000, &e, &d, nullptr);
  struct Case {
    int32_t style, setback;
  } cases[] = {{0x6000, 4 * d / 5}, {0x7000, d / 2}, {0x8000, 256}, {0x9000, 1024}, {0x5000, 896},
               {0x600000, 4 * d / 5}, {0xa000, 0}, {0x2000, 0}, {0xa00000, 0}};
  set_state_flag(kFlagAntiAliasing);
  for (const Case& c : cases) {
    EXPECT_EQ(draw_end_stamp({2560, 2560}, {0, 2560}, 9, nullptr, c.style), c.setback) << std::hex << c.style;
    if (c.setback) {
      EXPECT_GT(end_stamps[0].count, 3) << std::hex << c.style;
    }
  }
  EXPECT_EQ(stamps_kept(), 4) << "the oldest of five stamps is dropped";
}

TEST_F(Stamps, ArrowsOfOneDirectionShareAStampAndAFifthReplacesTheOldest) {
  TestSurface s(32, 40, 40);
  draw_end_stamp({5120, 5120}, {0, 5120}, 9, &s.d, 0x6000);
  const stamp_pixel* first = end_stamps[0].pixels;
  ASSERT_NE(first, nullptr);
  EXPECT_GT(end_stamps[0].count, 4);
  draw_end_stamp({2560, 2560}, {-4000, 2560}, 9, &s.d, 0x6000);  // the same direction elsewhere
  EXPECT_EQ(stamps_kept(), 1);
  EXPECT_EQ(end_stamps[0].pixels, first);
  const int32_t first_angle = end_stamps[0].angle;
  for (int k = 1; k <= 4; ++k) draw_end_stamp({5120, 5120}, {5120 - 1000, 5120 + 1000 * k}, 9, &s.d, 0x6000);
  EXPECT_EQ(stamps_kept(), 4);
  for (const end_stamp& st : end_stamps) EXPECT_NE(st.angle, first_angle);
}

TEST_F(Stamps, NoStampDrawsNothing) {
  TestSurface s(32, 20, 20);
  EXPECT_EQ(draw_end_stamp({2560, 2560}, {0, 2560}, 9, &s.d, 0xa000), 0);
  EXPECT_TRUE(lit(s).empty());
  EXPECT_EQ(stamps_kept(), 0);
}

TEST_F(Stamps, SoftEdgesOnlyWhereBlendingIsPossible) {
  TestSurface s8(8, 40, 40), s32(32, 40, 40);
  const GeoPoint tip{20 * 256, 20 * 256}, from{20 * 256 - 3000, 20 * 256 + 1700};
  set_state_flag(kFlagAntiAliasing);
  draw_end_stamp(tip, from, 9, &s8.d, 0x9000);
  draw_end_stamp(tip, from, rgb(255, 255, 255), &s32.d, 0x9000);
  const end_stamp& st = end_stamps[0];
  int soft = 0;
  for (int32_t i = 0; i < st.count; ++i) {
    const stamp_pixel& p = st.pixels[i];
    const bool strong = p.coverage >= 129;
    soft += !strong;
    EXPECT_EQ(*s8.at(20 + p.x, 20 + p.y) != 0, strong) << p.x << "," << p.y << " " << int(p.coverage);
    EXPECT_NE(s32.px32(20 + p.x, 20 + p.y), 0u);
  }
  EXPECT_GT(soft, 0) << "the diamond has soft edges";
  EXPECT_EQ(lit(s8).size(), size_t(st.count - soft));
}

TEST_F(Stamps, MeasureOnlyGrowsTheChangedBoxAlone) {
  TestSurface s(32, 40, 40);
  bounding_box box{100, -100, 100, -100};
  s.d.changed_box = &box;
  set_state_flag(kFlagMeasureOnly);
  draw_end_stamp({20 * 256, 20 * 256}, {0, 20 * 256}, 9, &s.d, 0x5000);
  EXPECT_TRUE(lit(s).empty());
  EXPECT_LE(box.x0, 20); EXPECT_GE(box.x1, 20);
  EXPECT_LT(box.x0, box.x1);
}

TEST_F(Stamps, AllocationFailureMakesNoStamp) {
  TestSurface s(32, 20, 20);
  testing::internal::CaptureStderr();
  mem_inject_failures(1);
  EXPECT_EQ(draw_end_stamp({2560, 2560}, {0, 2560}, 9, &s.d, 0x6000), 0);
  mem_inject_failures(0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Sarvint9: calloc(size="), std::string::npos);
  EXPECT_EQ(stamps_kept(), 0);
}

TEST_F(Stamps, HandleRadiusAndHits) {
  struct Case {
    int32_t size, lo, hi;
  } cases[] = {{0, 1280 - 256 - 768, 1280 + 768}, {10, 1280 - 256 - 768, 1280 + 768}, {2, 1280 - 256 - 512, 1280 + 512},
               {1, 1280 - 256 - 256, 1280 - 256 - 256 + 768}};
  for (const Case& c : cases) {
    clear_point_handles();
    figure_style st{};
    st.handle_size = c.size;
    st.handle_colour = 7;
    TestSurface s(32, 20, 20);
    draw_point_handle(&s.d, &st, 2560, 2560, 1, 0);
    EXPECT_EQ(vector_object_last.kind, 14);
    EXPECT_EQ(vector_object_last.points[0].x, c.lo) << c.size;
    EXPECT_EQ(vector_object_last.points[1].x, c.hi) << c.size;
    EXPECT_EQ(vector_object_last.style.pen.index, 7);
  }
  // Made once: further handles reuse the stamp.
  const int made = vector_object_calls;
  figure_style st{};
  st.handle_flags = kHandleHits | kHandleHitsOnly;
  st.current_element = 12;
  for (int i = 0; i < 17; ++i) draw_point_handle(nullptr, &st, i * 256, 512, 1, 0);
  EXPECT_EQ(vector_object_calls, made);
  EXPECT_EQ(st.hit_count, 17);
  EXPECT_EQ(st.hit_room, 32) << "blocks of 16";
  EXPECT_EQ(st.hits[16].x, 16); EXPECT_EQ(st.hits[16].y, 2); EXPECT_EQ(st.hits[16].element, 12);
  mem_free(st.hits);
}

}  // namespace
}  // namespace qe::test
