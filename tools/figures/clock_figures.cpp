// The analog clock's face: a dial with its marks and three hands that turn
// with HOUR (0..719, minutes since 12 o'clock), MINUTE and SECOND (0..59).
#include <vector>

#include "tools/figures/figure_writer.h"

namespace qe::figures {
namespace {

constexpr int32_t kSize = 200;
constexpr Point kCentre{100, 100};

struct Hand {
  double length, tail;
  double degrees_per_step;
};

// An hour key every 12 minutes moves the hour hand by 6 degrees.
constexpr Hand kHour{52, 0, 0.5}, kMinute{78, 0, 6.0}, kSecond{84, 20, 6.0};

// Where a hand lies at a key: its tail behind the centre, its tip ahead.
Drawing::Ends hand_at(const Hand& h, int32_t key) {
  const double a = key * h.degrees_per_step;
  return {on_circle(kCentre, h.tail, a + 180.0), on_circle(kCentre, h.length, a)};
}

// Keys every `step` positions up to a whole turn: the last key equals the
// first, so a hand between the last two still turns on.
std::vector<int32_t> keys(int32_t turn, int32_t step) {
  std::vector<int32_t> k;
  for (int32_t at = 0; at <= turn; at += step) k.push_back(at);
  return k;
}

}  // namespace

bool write_clock(const std::string& folder) {
  Drawing d(kSize, kSize);
  const int hour = d.value("HOUR", 0, 719);
  const int minute = d.value("MINUTE", 0, 59);
  const int second = d.value("SECOND", 0, 59);

  d.disc(kCentre, 96, kWhite, kLightGrey, 4);
  for (int m = 0; m < 60; ++m) {
    const bool five = m % 5 == 0;
    d.line(on_circle(kCentre, five ? 76 : 84, m * 6.0), on_circle(kCentre, 89, m * 6.0), five ? kBlack : kLightGrey,
           five ? 5 : 2);
  }
  d.moving_line(hour, keys(720, 12), [](int32_t k) { return hand_at(kHour, k); }, kNavy, 8);
  d.moving_line(minute, keys(60, 1), [](int32_t k) { return hand_at(kMinute, k); }, kNavy, 5);
  d.moving_line(second, keys(60, 1), [](int32_t k) { return hand_at(kSecond, k); }, kRed, 2);
  d.disc(kCentre, 6, kRed, kDarkRed, 1);
  return d.save(folder + "/clock_face.qvo");
}

}  // namespace qe::figures
