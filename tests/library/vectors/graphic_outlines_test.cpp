// Ellipse outlines, graphic events and the reader of element-list blocks:
// library code that needs no server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "library/core/heap.h"
#include "library/events/events.h"
#include "library/vectors/element_list_block.h"
#include "library/vectors/graphic.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

Points outline(int w, int h) {
  int count = -1;
  qe_ellipse_point* p = qe_calculate_ellipse(w, h, &count);
  Points out;
  for (int i = 0; p && i < count; ++i) {
    EXPECT_EQ(p[i].reserved, 0);
    out.emplace_back(p[i].x, p[i].y);
  }
  qe_free(p);
  return out;
}

TEST(EllipseOutline, ACircleRunsFromTheTopAroundAndBack) {
  // The octant of radius 4 is (0,4) (1,4) (2,3); mirrored to the quarter, the
  // lower half one row down, then the left half.
  const Points right = {{0, 4}, {0, 4}, {1, 4}, {2, 3}, {3, 2}, {4, 1}, {4, 0},
                        {4, -1}, {4, -2}, {3, -3}, {2, -4}, {1, -5}, {0, -5}};
  const Points got = outline(10, 10);
  ASSERT_EQ(got.size(), 24u);
  EXPECT_EQ(Points(got.begin(), got.begin() + 12), Points(right.begin(), right.begin() + 12));
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(got[12 + i].first, -got[11 - i].first) << i;
    EXPECT_EQ(got[12 + i].second, got[11 - i].second) << i;
  }
  EXPECT_EQ(got.front(), std::make_pair(0, 4));
  EXPECT_EQ(got.back(), std::make_pair(0, 4));
}

TEST(EllipseOutline, SmallFigures) {
  struct Case {
    int w, h;
    Points points;
  };
  const Case cases[] = {
      {3, 3, {{0, 0}, {0, 1}, {1, 0}}},
      {5, 2, {{-1, 0}, {0, 0}, {1, 0}, {2, 0}}},
      {2, 5, {{0, 2}, {0, 1}, {0, 0}, {0, -1}}},
      {3, 2, {{1, 0}, {1, -1}}},  // both rules: the one for w
      {4, 3, {{0, 1}, {1, 0}, {1, -1}}},
      {5, 3, {{0, 1}, {1, 1}, {2, 0}, {2, -1}, {1, -1}}},
      {1, 5, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(outline(c.w, c.h), c.points) << c.w << " x " << c.h;
}

TEST(EllipseOutline, ExtremeSizesStayInTheirArray) {
  for (auto [w, h] : {std::pair{0, 0}, {1, 1}, {10000, 10}, {10, 10000}, {9999, 9999}, {10000, 3}, {2, 10000}}) {
    const Points p = outline(w, h);
    EXPECT_LE(p.size(), size_t(2 * (std::max(4 * (std::max(w, h) / 2), 100) + 1))) << w << " x " << h;
  }
  // A wide ellipse is as high as it says.
  int top = 0;
  for (auto [x, y] : outline(10000, 10)) top = std::max(top, y);
  EXPECT_LE(top, 5);
  int count = 0;
  EXPECT_EQ(qe_calculate_ellipse(-1, 5, &count), nullptr);
}

TEST(GraphicEvents, PointsAndZoomAreasComeFromTheCurrentEvent) {
  Qe_event& e = qe::current_event();
  e.tree = 4, e.object = 77, e.source_pos = 12;
  e.cursor_x1 = 30, e.cursor_y1 = 5, e.cursor_x2 = 10, e.cursor_y2 = 25;
  int32_t point[3] = {-1, 0, 0};
  EXPECT_EQ(qe_get_g_event(point), 12);
  EXPECT_EQ((std::vector<int32_t>(point, point + 3)), (std::vector<int32_t>{-1, 30, 5}));
  int x = 0, y = 0, w = 0, h = 0;
  EXPECT_EQ(qe_get_zoom_area(4, 77, &x, &y, &w, &h), 0);
  EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{10, 5, 20, 20}));
  EXPECT_EQ(qe_get_zoom_area(5, 77, &x, &y, &w, &h), -1);
  EXPECT_EQ(qe_get_zoom_area(4, 78, &x, &y, &w, &h), -1);
}

// A block as the server writes it.
class Block {
 public:
  Block() : bytes_(4, 0) {}
  void add(int32_t id, int32_t flags, const std::string& name, const char* text = nullptr) {
    const size_t start = bytes_.size();
    qe::element_record r{};
    r.tree = 1, r.object = 2, r.id = id, r.flags = flags;
    const auto* p = reinterpret_cast<const uint8_t*>(&r);
    bytes_.insert(bytes_.end(), p, p + sizeof r);
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    bytes_.push_back(0);
    if (text) bytes_.insert(bytes_.end(), text, text + std::strlen(text) + 1);
    while ((bytes_.size() - start) % 8) bytes_.push_back(0);
    const int32_t n = count() + 1;
    std::memcpy(bytes_.data(), &n, 4);
  }
  int32_t count() const {
    int32_t n;
    std::memcpy(&n, bytes_.data(), 4);
    return n;
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

TEST(AnimateEntries, NamesAndTextsOfEachElement) {
  Block b;
  b.add(5, 0, "lamp");
  b.add(-1, 0x1000, "Index1", "\xc3\xa4nd");
  b.add(7, qe::kElementHasSubList, "");
  int count = 0;
  qe_animate_entry* e = qe::read_animate_entries(b.bytes().data(), long(b.bytes().size()), &count);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(count, 3);
  EXPECT_STREQ(e[0].name, "lamp");
  EXPECT_EQ(e[0].words[2], 5);
  EXPECT_EQ(e[0].text, nullptr);
  EXPECT_STREQ(e[1].name, "Index1");
  ASSERT_NE(e[1].text, nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(e[1].text)), u"\u00e4nd");
  EXPECT_EQ(e[2].words[3], qe::kElementHasSubList);
  EXPECT_STREQ(e[2].name, "");
  EXPECT_EQ(qe_animate_entries_free(e, count), 0);
  EXPECT_EQ(qe_animate_entries_free(nullptr, 0), -1);
}

TEST(AnimateEntries, ABlockThatRunsPastItsEndIsRefused) {
  Block b;
  b.add(5, 0, "lamp");
  b.add(-1, 0x1000, "Index1", "text");
  // The second record starts behind the count and the first 64 bytes.
  const size_t second = 4 + 64;
  ASSERT_EQ(b.bytes().size(), second + 72);
  // Each cut ends inside the record, the name or the text of the second element.
  for (size_t cut : {second + 10, second + 59, second + 65}) {
    std::vector<uint8_t> part(b.bytes().begin(), b.bytes().begin() + long(cut));
    // No zero that could end the last name or text inside the block.
    for (size_t k = second + 56; k < part.size(); ++k)
      if (part[k] == 0) part[k] = 'x';
    int count = -1;
    auto* heap = static_cast<uint8_t*>(qe_alloc(long(part.size())));
    std::memcpy(heap, part.data(), part.size());
    EXPECT_EQ(qe::read_animate_entries(heap, long(part.size()), &count), nullptr) << cut;
    EXPECT_EQ(count, 0);
    qe_free(heap);
  }
  int count = -1;
  const int32_t huge = 0x7fffffff;
  std::memcpy(b.bytes().data(), &huge, 4);
  EXPECT_EQ(qe::read_animate_entries(b.bytes().data(), long(b.bytes().size()), &count), nullptr);
  EXPECT_EQ(count, 0);
}

}  // namespace
