// Vector line objects joined with their partners: the element lists handed to
// the renderer, and the order of bends along a line.
#include "server/render/line_joins.h"

#include <cstring>
#include <vector>

#include "server/objects/object.h"
#include "server/render/line_objects.h"
#include "server/render/standin_vector_lines.h"
#include "window_fixture.h"

namespace qe {
namespace {

constexpr uint8_t kVectorStyle = 0x31;
constexpr int32_t kJoin = 11, kCap = 1;

class LineJoinsTest : public test::WindowTest {
 protected:
  // A tree of `n` line objects between its window record and end record.
  void make_tree(int n) {
    tree_.assign(size_t(n) + 2, obj_rec{});
    tree_[0].typ = QE_FIRSTOBJECT;
    tree_[0].refer_to_obj = tree_[0].refer_to_nr = -1;
    tree_.back().typ = QE_END_OF_TREE;
  }
  obj_rec* line(int k, int16_t type, int32_t x, int32_t y, int32_t length, int32_t start, int32_t end) {
    obj_rec& o = tree_[size_t(k) + 1];
    o.typ = type;
    o.x = x, o.y = y;
    o.width = type == QE_H_LINE ? length : 0;
    o.height = type == QE_V_LINE ? length : 0;
    o.design = kVectorStyle;
    o.color = 4;
    o.group = 3;
    o.refer_to_obj = o.refer_to_nr = -1;
    reinterpret_cast<uint8_t*>(&o.v_length)[0] = 2;  // pen width
    const uint32_t ends = uint32_t(start) << 20 | uint32_t(end) << 12;
    std::memcpy(&o.hotkey, &ends, sizeof ends);
    return &o;
  }
  // The polyline's points as the element list carries them.
  static std::vector<line_point> points(const line_gbox& box) {
    std::vector<line_point> p;
    for (const vector_element& e : box.elements)
      if (e.code == QE_GPOS_POLYLINE || e.code == QE_GLINE) p.push_back({e.value1, e.value2});
    return p;
  }
  void SetUp() override {
    WindowTest::SetUp();
    line_gbox_observer = [this](const obj_rec*, const line_gbox& b) { boxes_.push_back(b); };
  }
  void TearDown() override {
    line_gbox_observer = nullptr;
    WindowTest::TearDown();
  }
  std::vector<obj_rec> tree_;
  std::vector<line_gbox> boxes_;
};

TEST_F(LineJoinsTest, TwoLinesMeetingAtACornerBendIntoEachOther) {
  make_tree(2);
  obj_rec* h = line(0, QE_H_LINE, 10, 50, 40, kCap, kJoin);
  obj_rec* v = line(1, QE_V_LINE, 50, 50, 30, kJoin, kCap);
  draw_line_object(h);
  draw_line_object(v);
  ASSERT_EQ(boxes_.size(), 2u);
  // The horizontal line turns up into the vertical one at its end ...
  EXPECT_EQ(points(boxes_[0]), (std::vector<line_point>{{1000, 5000}, {5000, 5000}, {5000, 5100}}));
  // ... and the vertical one comes in from the horizontal one at its start.
  EXPECT_EQ(points(boxes_[1]), (std::vector<line_point>{{4900, 5000}, {5000, 5000}, {5000, 8000}}));
  // Figure start first, with the pen colour in byte 1 and flag 128 in byte 2; the pen element carries the end styles.
  EXPECT_EQ(boxes_[0].elements[0].p1, 4);
  EXPECT_EQ(boxes_[0].elements[0].p2, 128);
  EXPECT_EQ(boxes_[0].elements[1].code, QE_GLINEATTR);
  EXPECT_EQ(boxes_[0].elements[1].value2, 2);
  // The objects are themselves again, and the corner shows without a gap.
  EXPECT_EQ(h->x, 10);
  EXPECT_EQ(h->width, 40);
  EXPECT_EQ(v->height, 30);
  for (int32_t x = 10; x < 52; ++x) EXPECT_NE(pixel(x, 50), white_) << x;
  for (int32_t y = 50; y < 80; ++y) EXPECT_NE(pixel(50, y), white_) << y;
}

TEST_F(LineJoinsTest, CrossingPartnersBendInOrderFromTopToBottom) {
  make_tree(7);
  obj_rec* v = line(0, QE_V_LINE, 60, 10, 100, kCap, kCap);
  // Five horizontal partners ending on the vertical line, stored out of order,
  // and one that passes beside it.
  const int32_t ys[5] = {40, 90, 20, 70, 55};
  for (int k = 0; k < 5; ++k) line(k + 1, QE_H_LINE, k % 2 ? 60 : 30, ys[k], 30, kCap, kCap);
  line(6, QE_H_LINE, 70, 30, 20, kCap, kCap);
  draw_line_object(v);
  ASSERT_EQ(boxes_.size(), 1u);
  const std::vector<line_point> p = points(boxes_[0]);
  ASSERT_EQ(p.size(), 2u + 15u);
  std::vector<int32_t> bend_rows;
  for (size_t i = 1; i + 1 < p.size(); i += 3) {
    bend_rows.push_back(p[i].y);
    EXPECT_EQ(p[i], p[i + 2]);            // out and back again
    EXPECT_EQ(p[i + 1].y, p[i].y);
    EXPECT_EQ(std::abs(p[i + 1].x - p[i].x), 100);
  }
  EXPECT_EQ(bend_rows, (std::vector<int32_t>{9000, 7000, 5500, 4000, 2000}));
}

TEST_F(LineJoinsTest, WithoutAGroupTheLineIsItselfAndStyle0Extends) {
  make_tree(2);
  obj_rec* h = line(0, QE_H_LINE, 10, 50, 40, 0, 0);
  h->group = 0;
  line(1, QE_V_LINE, 50, 50, 30, kJoin, kCap);
  draw_line_object(h);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(points(boxes_[0]), (std::vector<line_point>{{900, 5000}, {5100, 5000}}));
}

TEST_F(LineJoinsTest, ArrowEndsDrawOnTheirOwnInsideTheirSquare) {
  make_tree(1);
  obj_rec* h = line(0, QE_H_LINE, 10, 50, 40, 5, 9);  // arrow ends at both ends
  reinterpret_cast<uint8_t*>(&h->v_length)[0] = 4;
  draw_line_object(h);
  ASSERT_EQ(boxes_.size(), 3u);  // the line, then each arrow end
  EXPECT_EQ(drawing_state().clip_on, 0);
  // The line reaches both ends: the arrows fill their squares again.
  EXPECT_NE(pixel(10, 50), white_);
  EXPECT_NE(pixel(50, 51), white_);
  EXPECT_NE(pixel(30, 50), white_);
  // Caps are no arrows.
  boxes_.clear();
  line(0, QE_H_LINE, 10, 70, 40, kCap, 4);
  draw_line_object(&tree_[1]);
  EXPECT_EQ(boxes_.size(), 1u);
}

TEST(LineJoinOrder, ComparesAlongTheLine) {
  const line_point a{100, 500}, b{300, 200};
  EXPECT_LT(compare_x(&a, &b), 0);
  EXPECT_GT(compare_x(&b, &a), 0);
  EXPECT_EQ(compare_x(&a, &a), 0);
  EXPECT_LT(compare_y(&a, &b), 0);  // the higher point first
  EXPECT_EQ(compare_y(&b, &b), 0);
}

}  // namespace
}  // namespace qe
