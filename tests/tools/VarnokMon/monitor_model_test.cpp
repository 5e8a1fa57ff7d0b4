// The core meter's computations: memory texts, the chart's curves, the
// gauges' values of one pass and the geometry files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/VarnokMon/monitor_model.h"

using namespace qe::monitor;

namespace {

TEST(SizeText, DecimalUnits) {
  const struct {
    long kb;
    const char* text;
  } cases[] = {{2048000, "2.048GB"}, {512000, "512.0MB"}, {1500, "1.500MB"}, {1000000, "1000.0MB"},
               {1000001, "1.0GB"},   {0, "0.0MB"},         {999, "0.999MB"}, {1001000, "1.001GB"},
               {-5, "0.0MB"}};
  for (const auto& c : cases) EXPECT_EQ(size_text(c.kb), c.text) << c.kb;
}

vector_element el(uint8_t kind, uint8_t colour, int32_t a, int32_t b) {
  vector_element e{};
  e.code = kind;
  e.p1 = colour;
  e.value1 = a;
  e.value2 = b;
  return e;
}

void expect_elements(const Curve& c, const std::vector<vector_element>& want) {
  ASSERT_EQ(c.count, int(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    const vector_element& g = c.elements[i];
    EXPECT_EQ(g.code, want[i].code) << i;
    EXPECT_EQ(g.p1, want[i].p1) << i;
    EXPECT_EQ(g.p2, 0) << i;
    EXPECT_EQ(g.p3, 0) << i;
    EXPECT_EQ(g.value1, want[i].value1) << i;
    EXPECT_EQ(g.value2, want[i].value2) << i;
  }
}

std::vector<vector_element> head(uint8_t colour) {
  return {el(31, 0, 0, 0), el(8, 0, 0, int32_t(0x80000001u)), el(26, colour, 1, 1)};
}

// Sample k has the value k + 10 (all above 1).
TEST(Curve, GrowsUntil98SamplesThenShifts) {
  Curve c;
  for (int k = 1; k <= 98; ++k) curve_add_sample(c, k + 10, 9);
  std::vector<vector_element> want = head(9);
  for (int k = 1; k <= 98; ++k) want.push_back(el(1, 9, k + 3, k + 10));
  expect_elements(c, want);

  curve_add_sample(c, 109, 9);
  // The start point (1, 1) goes: sample 1 becomes the start at x 0, samples
  // 2..98 lie at 1..97 and the newest at 101.
  want = {el(31, 0, 0, 0), el(8, 0, 0, int32_t(0x80000001u)), el(26, 9, 0, 11)};
  for (int k = 2; k <= 98; ++k) want.push_back(el(1, 9, k - 1, k + 10));
  want.push_back(el(1, 9, 101, 109));
  expect_elements(c, want);

  // Full, it keeps its size: 101 elements, the newest always at x 101.
  for (int k = 100; k <= 250; ++k) curve_add_sample(c, k % 100 + 2, 9);
  ASSERT_EQ(c.count, 101);
  EXPECT_EQ(c.elements[2].code, 26);
  EXPECT_EQ(c.elements[2].value1, 0);
  EXPECT_EQ(c.elements[99].value1, 97);
  EXPECT_EQ(c.elements[100].value1, 101);
  EXPECT_EQ(c.elements[100].value2, 250 % 100 + 2);
}

TEST(Curve, ValuesBelowOneAreDrawnAtOne) {
  Curve c;
  for (int v : {0, -1, 1, 55}) curve_add_sample(c, v, 3);
  std::vector<vector_element> want = head(3);
  want.push_back(el(1, 3, 4, 1));
  want.push_back(el(1, 3, 5, 1));
  want.push_back(el(1, 3, 6, 1));
  want.push_back(el(1, 3, 7, 55));
  expect_elements(c, want);
}

// One pass after another: what the gauges get, in order.
TEST(CoreMeter, PassesSendOnlyChanges) {
  GaugeState s;
  const struct {
    Readings r;
    std::vector<GaugeValue> sent;
  } passes[] = {
      // Swap of 4000 KB, 1000 free: 75 % in use.
      {{40, 30, 12000, 5000, 8000, 4000}, {{19, 20}, {15, 30}, {17, 75}}},
      // Smoothed (20 + 20) / 2 stays 20; the page reading stays 30.
      {{20, 30, 12000, 5000, 8000, 4000}, {{17, 75}}},
      // No figure (-1) folds in: (20 - 1) / 2 = 9.
      {{-1, 31, 12000, 8000, 8000, 4000}, {{19, 9}, {15, 31}, {17, 0}}},
      // (9 - 1) / 2 = 4, then (4 - 1) / 2 = 1, (1 - 1) / 2 = 0 and stays.
      {{-1, 31, 12000, 8000, 8000, 4000}, {{19, 4}, {17, 0}}},
      {{-1, 31, 12000, 8000, 8000, 4000}, {{19, 1}, {17, 0}}},
      {{-1, 31, 12000, 8000, 8000, 4000}, {{19, 0}, {17, 0}}},
      {{-1, 31, 12000, 8000, 8000, 4000}, {{17, 0}}},
      // Without swap the page file equals the physical memory: gauge 17 is left alone.
      {{0, 0, 8000, 4000, 8000, 4000}, {{15, 0}}},
      {{100, 0, 8000, 4000, 8000, 4000}, {{19, 50}}},
  };
  int n = 0;
  for (const auto& p : passes) EXPECT_EQ(coremeter_pass(s, p.r), p.sent) << "pass " << ++n;
}

TEST(CoreMeter, HugeTotalsDoNotOverflow) {
  GaugeState s;
  const Readings r{0, 0, 0x7fffffffL, 0, 1, 0};
  const auto sent = coremeter_pass(s, r);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].object, 17);
  EXPECT_EQ(sent[0].value, 100);
}

TEST(Geometry, Placement) {
  const struct {
    const char* what;
    std::string text;
    long left, bottom;
    int flags;
  } cases[] = {
      {"left and bottom", "Left=10\nBottom=20\nWidth=300\nHeight=200\n", 10, 20, 0},
      {"maximised", "Left=10\nBottom=20\nShowMaximized=1", 10, 20, 0x40},
      {"ShowMaximized other than 1", "Left=10\nBottom=20\nShowMaximized=2", 10, 20, 0},
      {"right and top win", "Left=10\nBottom=20\nRight=800\nTop=600\nShowMaximized=1", 800 - 336, 600 - 268, 0},
      {"colons", "Left:-5\nBottom:7\n", -5, 7, 0},
      {"right without top", "Left=10\nBottom=20\nRight=800\n", 10, 20, 0},
      {"top of 0", "Left=10\nBottom=20\nRight=800\nTop=0\n", 10, 20, 0},
      {"nothing", "", -1, -1, 0},
      {"no line ends", "Left=1Bottom=2", 1, 2, 0},
      {"a NUL ends the text", std::string("Left=1\n\0Bottom=2\n", 17), 1, -1, 0},
      {"10,000 digits", "Left=" + std::string(10000, '7') + "\nBottom=3\n", 0, 3, 0},
  };
  for (const auto& c : cases) {
    const Placement p = geometry_placement(c.text, 336, 268);
    EXPECT_EQ(p.left, c.left) << c.what;
    EXPECT_EQ(p.bottom, c.bottom) << c.what;
    EXPECT_EQ(p.flags, c.flags) << c.what;
  }
}

TEST(Geometry, Text) {
  EXPECT_EQ(geometry_text(10, -20, 300, 200, false), "Left=10\nBottom=-20\nWidth=300\nHeight=200\n");
  EXPECT_EQ(geometry_text(0, 0, 1, 2, true), "Left=0\nBottom=0\nWidth=1\nHeight=2\nShowMaximized=1");
}

}  // namespace
