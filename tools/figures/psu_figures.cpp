// The power supply's instruments: a voltmeter whose needle follows VOLTAGE
// (0..250), an ammeter for CURRENT (0..1000), the lamps that ON (0 or 1)
// lights, and the picture of the supply that serves as its task icon.
#include <vector>

#include "tools/figures/figure_writer.h"

namespace qe::figures {
namespace {

constexpr int32_t kMeterW = 180, kMeterH = 64;
constexpr Point kPivot{90, 60};
constexpr double kSweep = 50.0;  // degrees either side of upright

constexpr double kNeedle = 50;

// The needle at a value of a scale that ends at `full`.
Drawing::Ends needle_at(int32_t full, int32_t value) {
  return {kPivot, on_circle(kPivot, kNeedle, -kSweep + 2 * kSweep * value / full)};
}

bool meter(const std::string& path, const char* name, int32_t full) {
  Drawing d(kMeterW, kMeterH);
  const int value = d.value(name, 0, full);
  d.rect({0, 0}, kMeterW - 1, kMeterH - 1, kWhite, kLightGrey, 2);
  for (int i = 0; i <= 20; ++i) {
    const double a = -kSweep + 2 * kSweep * i / 20;
    const bool major = i % 5 == 0;
    d.line(on_circle(kPivot, major ? 42 : 46, a), on_circle(kPivot, 52, a), major ? kBlack : kLightGrey, major ? 3 : 1);
  }
  // Ten keys across the scale bend the needle's path close to its arc.
  std::vector<int32_t> keys;
  for (int i = 0; i <= 10; ++i) keys.push_back(full * i / 10);
  d.moving_line(value, keys, [full](int32_t k) { return needle_at(full, k); }, kRed, 2);
  d.disc(kPivot, 5, kBlack, kNoColour, 1);
  return d.save(path);
}

bool lamp(const std::string& path, uint8_t on) {
  Drawing d(24, 24);
  const int value = d.value("ON", 0, 1);
  d.lamp(value, {12, 12}, 10, kLightGrey, on, 0, 1, kBlack);
  return d.save(path);
}

// The supply in small: its case, a meter and two knobs.
bool icon(const std::string& path) {
  Drawing d(32, 32);
  d.rect({1, 5}, 30, 22, kDarkGrey, kBlack, 1);
  d.rect({4, 8}, 24, 9, kWhite, kLightGrey, 1);
  d.line({16, 16}, {21, 10}, kRed, 1);
  d.disc({9, 22}, 3, kBlack, kNoColour, 1);
  d.disc({23, 22}, 3, kBlack, kNoColour, 1);
  d.disc({16, 22}, 1, kGreen, kNoColour, 1);
  return d.save(path);
}

}  // namespace

bool write_power_supply(const std::string& folder) {
  return meter(folder + "/voltmeter.qvo", "VOLTAGE", 250) && meter(folder + "/ammeter.qvo", "CURRENT", 1000) &&
         lamp(folder + "/power_lamp.qvo", kGreen) && lamp(folder + "/output_lamp.qvo", kYellow) &&
         icon(folder + "/supply_icon.qvo");
}

}  // namespace qe::figures
