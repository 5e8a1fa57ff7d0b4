// The timeline's elements, axis, line search and zoom stack.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "tools/QeTaskMgr/timeline.h"
#include "tools/QeTaskMgr/trace_names.h"

namespace {

using namespace qe::taskmgr;

struct Recording {
  std::vector<std::vector<uint8_t>> storage;
  void add(int kind, int task, int partner, int32_t time, std::vector<int32_t> words = {0, 0, 0}) {
    std::vector<uint8_t> r(12 + 4 * words.size());
    store32(r.data(), kRecordMarker);
    r[4] = static_cast<uint8_t>(kind);
    r[5] = static_cast<uint8_t>(task);
    r[6] = static_cast<uint8_t>(partner);
    r[7] = static_cast<uint8_t>(4 * words.size());
    for (size_t i = 0; i < words.size(); ++i) store32(r.data() + 12 + 4 * i, static_cast<uint32_t>(words[i]));
    storage.push_back(std::move(r));
  }
};

TEST(Timeline, TaskColours) {
  const std::pair<int, int> cases[] = {{0, 73}, {1, 14}, {15, 60}, {16, 1}, {23, 8}, {49, 2}, {50, 0}, {60, 0}};
  for (auto [row, colour] : cases) {
    EXPECT_EQ(task_colour(row), colour) << row;
    std::vector<vector_element> b;
    ASSERT_EQ(timeline_element(b, row, 0, 10, 20, -1, 0), 2);
    EXPECT_EQ(b[1].p1, colour) << row;
    EXPECT_EQ(b[0].value2, row_y(row) + 2);
  }
}

TEST(Timeline, ShapesAsTabled) {
  struct Case {
    int shape;
    std::vector<std::array<int32_t, 4>> elements;  // code, parameter, x, y
  };
  const int32_t y = row_y(2);
  const Case cases[] = {
      {1, {{0, 0, 100, y - 1}, {30, 61, 2, 0}, {3, 10, 199, y + 6}}},
      {2, {}},
      {5, {{0, 0, 100, y - 2}, {1, 10, 100, y + 7}}},
      {6, {{0, 0, 100, y - 4}, {1, 14, 100, y}}},
      {7, {{0, 0, 100, -14}, {12, 10, 100, y + 2}}},
      {8, {{0, 0, 100, y + 2}, {12, 10, 100, -14}}},
      {9, {{0, 0, 100, -14}, {12, 83, 100, y + 2}}},
      {10, {{0, 0, 100, -2000}, {1, 15, 100, 0}}},
      {13, {{0, 0, 100, y + 2}, {12, 10, 100, -14 - 24 * 3}}},
      {15, {{0, 0, 100, 0}, {1, 0, 100, 16}, {0, 0, 100, 7}, {1, 0, 200, 7}, {12, 0, 200, 15}}},
  };
  for (const Case& c : cases) {
    std::vector<vector_element> b;
    EXPECT_EQ(timeline_element(b, 2, c.shape, 1100, 1200, 3, 1000), static_cast<int>(c.elements.size())) << c.shape;
    for (size_t i = 0; i < b.size() && i < c.elements.size(); ++i) {
      EXPECT_EQ(b[i].code, c.elements[i][0]) << c.shape << "/" << i;
      if (c.elements[i][0] != 0) EXPECT_EQ(b[i].p1, c.elements[i][1]) << c.shape << "/" << i;
      EXPECT_EQ(b[i].value1, c.elements[i][2]) << c.shape << "/" << i;
      EXPECT_EQ(b[i].value2, c.elements[i][3]) << c.shape << "/" << i;
    }
  }
  std::vector<vector_element> b;
  timeline_element(b, 2, 1, 100, 100, -1, 0);
  EXPECT_EQ(b[2].value1, 100) << "an empty bar keeps its end";
}

TEST(Timeline, ServerRowBorrowsTheServedTasksColour) {
  Recording rec;
  rec.add(8, 0, 2, 0);     // the server starts serving task 2
  rec.add(9, 0, 2, 0);     // and answers it
  std::vector<TimedRecord> recs;
  for (auto& r : rec.storage) recs.push_back({read_record_head(r.data()), 0});
  recs[0].time = 100;
  recs[1].time = 300;
  TimelineRows rows;
  rows.start(61, 0xFFBF);
  for (size_t t : {0u, 2u, 16u, 60u}) rows.see(t, 0);
  ElementSink bars(nullptr), markers(nullptr);
  rows.add_reading(recs, 500, bars, markers);

  auto colours_of_row = [&](int row) {
    std::vector<int> colours;
    for (size_t i = 0; i + 1 < bars.elements.size(); ++i)
      if (bars.elements[i].code == 0 && (bars.elements[i].value2 == row_y(row) + 2 || bars.elements[i].value2 == row_y(row) - 1)) {
        const vector_element& e = bars.elements[i + 1].code == 30 ? bars.elements[i + 2] : bars.elements[i + 1];
        colours.push_back(e.p1);
      }
    return colours;
  };
  // Row 0: waiting up to 100 in its own colour, busy serving task 2 in 2's colour, then its own again.
  EXPECT_EQ(colours_of_row(0), (std::vector<int>{73, task_colour(2), 73}));
  EXPECT_EQ(colours_of_row(16), (std::vector<int>{1}));
  EXPECT_EQ(colours_of_row(60), (std::vector<int>{0}));
  EXPECT_EQ(rows.served_task(), -1);
}

TEST(Timeline, FullBuffersAreSentInBatches) {
  size_t sent = 0, batches = 0;
  ElementSink sink([&](const std::vector<vector_element>& e) {
    EXPECT_LE(e.size(), kElementBatch + 5);
    sent += e.size();
    ++batches;
  });
  for (int i = 0; i < 150000; ++i) {
    timeline_element(sink.elements, 1, 4, i, i, -1, 0);
    sink.check();
  }
  sink.flush();
  EXPECT_EQ(sent, 300000u);
  EXPECT_EQ(batches, 4u);
}

TEST(Timeline, AxisLabelsFollowTheScale) {
  // Microsecond ticks: at least 1000 ticks per pixel, labels every 5 s in minutes and seconds.
  for (int scale : {1, 8, 40}) {
    AxisPlan plan = plan_time_axis(0, kWorldWidth, 800 * scale * 1000, 800, scale * 1000, 1000);
    EXPECT_EQ(plan.label_unit, 50);
    EXPECT_TRUE(plan.labels);
    EXPECT_EQ(plan.step, 5000000);
    ASSERT_GE(plan.marks.size(), 3u);
    EXPECT_EQ(plan.marks[1].first, 5000000);
    EXPECT_EQ(plan.marks[1].second, "0:05");
    EXPECT_EQ(plan.marks[12].second, "1:00");
    EXPECT_EQ(plan.marks.size(), 25u);  // 0 to 2:00
  }
  // Milliseconds at scale 8: no labels, only the range.
  AxisPlan ms8 = plan_time_axis(0, kWorldWidth, 800 * 8, 800, 8, 1);
  EXPECT_EQ(ms8.label_unit, 10);
  EXPECT_FALSE(ms8.labels);
  std::vector<vector_element> range;
  timeline_element(range, 0, 15, 0, 500, -1, 0);
  std::vector<std::u16string> texts;
  auto elements = axis_elements(ms8, range, texts);
  EXPECT_EQ(elements.size(), 5u);
  // The grid: 15 to 30 pixels per line.
  for (int32_t tpp : {1000, 8000, 40000, 1, 8, 40}) {
    int unit = tpp >= 1000 ? 1000 : 1;
    AxisPlan plan = plan_time_axis(0, kWorldWidth, 800 * tpp, 800, tpp, unit);
    double px = static_cast<double>(plan.grid_step) / tpp;
    EXPECT_GE(plan.grid_step, 1);
    if (px >= 1) {
      EXPECT_LE(px, 30.0) << tpp;
    }
  }
}

TEST(Timeline, AxisLabelsCarryPayloadHandles) {
  AxisPlan plan = plan_time_axis(0, 20000000, 8000000, 800, 10000, 1000);
  std::vector<std::u16string> texts;
  auto elements = axis_elements(plan, {}, texts);
  ASSERT_EQ(elements.size(), 2 * plan.marks.size());
  for (size_t i = 1; i < elements.size(); i += 2) {
    EXPECT_EQ(elements[i].code, 6);
    EXPECT_EQ(elements[i].p2, 2);
    EXPECT_GT(elements[i].value1, 2000) << "a handle, never an address";
    EXPECT_EQ(qe_vector_handle_ptr(elements[i].value1), texts[i / 2].c_str());
    qe_vector_handle_remove(elements[i].value1);
  }
}

TEST(Timeline, NearestLineFindsWhatAPlainScanFinds) {
  LineStore lines;
  std::mt19937 random(3);
  std::vector<int32_t> times;
  int32_t t = 0;
  for (int i = 0; i < 250000; ++i) {
    t += static_cast<int32_t>(random() % 400);  // repeats included
    times.push_back(t);
    lines.add(widen(format_trace_time(t, static_cast<int32_t>(0x80000002), 1000)), u"", u"");
  }
  auto plain = [&](int32_t want) {
    long best = 0;
    for (long i = 1; i < static_cast<long>(times.size()); ++i)
      if (std::llabs(static_cast<long long>(times[static_cast<size_t>(i)]) - want) <
          std::llabs(static_cast<long long>(times[static_cast<size_t>(best)]) - want))
        best = i;
    return best;
  };
  std::vector<int32_t> wanted = {0, -5, times.back(), times.back() + 1000, times[1000], times[99999] + 1};
  for (int i = 0; i < 40; ++i) wanted.push_back(static_cast<int32_t>(random() % (times.back() + 1)));
  for (int32_t w : wanted) EXPECT_EQ(nearest_line(lines, w), plain(w)) << w;
  EXPECT_EQ(nearest_line(LineStore{}, 5), -1);
}

TEST(Timeline, DragsAndZoomStack) {
  EXPECT_FALSE(drag_zooms(15, 15));
  EXPECT_FALSE(drag_zooms(9, 40));
  EXPECT_TRUE(drag_zooms(20, 20));
  ZoomStack stack;
  for (int i = 0; i < 21; ++i) stack.push({i, 100, 800, 1000});
  EXPECT_EQ(stack.size(), 20u);
  EXPECT_EQ(stack.oldest().x, 1) << "the 21st zoom drops the oldest view";
  ZoomView v;
  ASSERT_TRUE(stack.pop(&v));
  EXPECT_EQ(v.x, 20);
}

TEST(Timeline, TaskNameTexts) {
  EXPECT_EQ(task_name_text(true, u"x", u"y"), std::u16string(43, u' '));
  EXPECT_EQ(task_name_text(false, u"QeWrite", u""), u"QeWrite");
  EXPECT_EQ(task_name_text(false, u"QeWrite", u"a.txt"), u"QeWrite \"a.txt\"");
  EXPECT_EQ(task_name_text(false, std::u16string(100, u'n'), u"").size(), 63u);
}

}  // namespace
