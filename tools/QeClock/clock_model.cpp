#include "tools/QeClock/clock_model.h"

namespace qe::clock {
namespace {

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return kMonthDays[month - 1] + (month == 2 && is_leap_year(year) ? 1 : 0);
}

void step_month(int* year, int* month, int delta) {
  *month += delta;
  if (*month < 1) *month = 12, --*year;
  if (*month > 12) *month = 1, ++*year;
  if (*year < 1900) *year = 1900;
}

std::array<DayCell, kCells> month_layout(int year, int month) {
  std::array<DayCell, kCells> cells{};
  const int lead = first_weekday(year, month - 1);
  const int previous = days_in_month(month == 1 ? year - 1 : year, month == 1 ? 12 : month - 1);
  const int length = days_in_month(year, month);
  int i = 0;
  for (; i < lead; ++i) cells[i] = {previous - lead + 1 + i, false};
  for (int d = 1; d <= length && i < kCells; ++d, ++i) cells[i] = {d, true};
  for (int d = 1; i < kCells; ++d, ++i) cells[i] = {d, false};
  return cells;
}

}  // namespace qe::clock

int first_weekday(int year, int n) {
  using qe::clock::days_in_month;
  // Days from 1 January 1900 (a Monday) to 1 January of the year, Gregorian.
  auto leap_days_before = [](int y) { return (y - 1) / 4 - (y - 1) / 100 + (y - 1) / 400; };
  long days = (static_cast<long>(year) - 1900) * 365 + leap_days_before(year) - leap_days_before(1900);
  for (int m = 1; m <= n && m <= 12; ++m) days += days_in_month(year, m);
  const long r = (days + 1) % 7;
  return static_cast<int>(r < 0 ? r + 7 : r);
}

void icon_rotate(icon_image* icon) {
  const icon_image before = *icon;
  // Stored rows run bottom-up: column c, stored row r goes to column r, stored row 31 - c.
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 32; ++c) icon_set_pixel(icon, r, 31 - c, icon_get_pixel(&before, c, r));
}

void icon_overlay(icon_image* target, const icon_image& source, int turns) {
  icon_image turned = source;
  for (int t = 0; t < (turns % 4 + 4) % 4; ++t) icon_rotate(&turned);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int c = icon_get_pixel(&turned, x, y);
      if (c != 255) icon_set_pixel(target, x, y, c);
    }
}

void clock_compose_icon(const icon_image slots[qe::clock::kIconSlots], int hour, int minute, icon_image* out) {
  using namespace qe::clock;
  *out = slots[kDialSlot];
  const int h = ((hour % 12) + 12) % 12;
  const int m = ((minute % 60) + 60) % 60;
  icon_overlay(out, slots[(h % 3) * 5 + m / 12], h / 3);
  icon_overlay(out, slots[kCapSlot], 0);
  icon_overlay(out, slots[m % 15], m / 15);
}
