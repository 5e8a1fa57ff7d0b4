// Refilling the characteristic chart and its point table for a property of
// 500 points, per second, as a drag does on every move, beside building the
// same elements and lines without sending them, in the same run. Without a
// server connection the sends return at once: the figure is the editor's
// own share of a refill.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/rate.h"
#include "editors/vecedit/vecedit_chart.h"

namespace {

using namespace qe::vecedit;

constexpr int kPoints = 500, kKind = 7, kTable = 124;

}  // namespace

int main(int argc, char** argv) {
  const int steps = argc >= 2 ? std::max(10, std::atoi(argv[1])) : 500;
  std::vector<vector_element> points(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    points[static_cast<size_t>(i)].code = kAnimate;
    points[static_cast<size_t>(i)].p1 = kKind;
    points[static_cast<size_t>(i)].value1 = (i * 37) % 1000 - 500;
    points[static_cast<size_t>(i)].value2 = i * 2;
  }
  const ChartGeometry g;
  ChartView view;
  ChartLabels labels;
  size_t elements = 0;
  const double refills = qe::bench::per_second(steps, [&](int i) {
        points[static_cast<size_t>(i % kPoints)].value1 = i % 900 - 450;  // the dragged point
        const ChartScale s = chart_scale(kKind, points, 0, 2 * (kPoints - 1), g);
        const std::vector<vector_element> curve = build_chart(kKind, points, 0, s, g, 0);
        chart_labels(kKind, true, 0, 2 * (kPoints - 1), s, points[static_cast<size_t>(i % kPoints)].value2, labels);
        draw_chart(view, curve, labels);
        set_table_lines(view, 0, kTable, table_lines(kKind, points, i % kPoints));
        elements = curve.size();
      });
  size_t kept = 0;
  const double builds = qe::bench::per_second(steps, [&](int i) {
    points[static_cast<size_t>(i % kPoints)].value1 = i % 900 - 450;
    const ChartScale s = chart_scale(kKind, points, 0, 2 * (kPoints - 1), g);
    kept += build_chart(kKind, points, 0, s, g, 0).size();
    kept += table_lines(kKind, points, i % kPoints).size();
  });
  std::printf("vecedit_chart: %d steps, %d points, %zu chart elements\n", steps, kPoints, elements);
  std::printf("  chart and table refill (sent)   %12.1f per second\n", refills);
  std::printf("  same elements and lines built   %12.1f per second (reference, %zu)\n", builds, kept);
  return 0;
}
