// The core meter's gauges: a half dial whose needle follows VALUE (0..100)
// with a coloured band for the upper range, and the monitor's task icon, a
// small chart with a curve.
#include <vector>

#include "tools/figures/figure_writer.h"

namespace qe::figures {
namespace {

constexpr int32_t kGaugeW = 120, kGaugeH = 72;
constexpr Point kPivot{60, 64};
constexpr double kSweep = 80.0, kNeedle = 50;

Drawing::Ends needle_at(int32_t value) { return {kPivot, on_circle(kPivot, kNeedle, -kSweep + 2 * kSweep * value / 100)}; }

bool gauge(const std::string& path, uint8_t band) {
  Drawing d(kGaugeW, kGaugeH);
  const int value = d.value("VALUE", 0, 100);
  d.rect({0, 0}, kGaugeW - 1, kGaugeH - 1, kWhite, kLightGrey, 2);
  for (int i = 0; i <= 20; ++i) {
    const double a = -kSweep + 2 * kSweep * i / 20;
    const bool major = i % 5 == 0;
    // The last fifth of the scale is marked in the gauge's colour.
    const uint8_t colour = i >= 16 ? band : uint8_t(major ? kBlack : kLightGrey);
    d.line(on_circle(kPivot, major ? 44 : 50, a), on_circle(kPivot, 56, a), colour, major ? 3 : 2);
  }
  std::vector<int32_t> keys;
  for (int i = 0; i <= 10; ++i) keys.push_back(i * 10);
  d.moving_line(value, keys, needle_at, kBlack, 2);
  d.disc(kPivot, 5, band, kBlack, 1);
  return d.save(path);
}

bool icon(const std::string& path) {
  Drawing d(32, 32);
  d.rect({1, 3}, 30, 26, kBlack, kDarkGrey, 1);
  d.line({4, 22}, {10, 16}, kGreen, 2);
  d.line({10, 16}, {16, 19}, kGreen, 2);
  d.line({16, 19}, {22, 8}, kGreen, 2);
  d.line({22, 8}, {28, 12}, kGreen, 2);
  d.line({4, 25}, {28, 25}, kYellow, 1);
  return d.save(path);
}

}  // namespace

bool write_core_meter(const std::string& folder) {
  return gauge(folder + "/cpu_gauge.qvo", kRed) && gauge(folder + "/memory_gauge.qvo", kNavy) &&
         gauge(folder + "/swap_gauge.qvo", kDarkGreen) && icon(folder + "/monitor_icon.qvo");
}

}  // namespace qe::figures
