// The clock's calendar and its task icon, computed without a server.
#include <gtest/gtest.h>

#include <vector>

#include "tests/library/images/image_fixtures.h"
#include "tools/QeClock/clock_model.h"

namespace {

using qe::clock::DayCell;
using qe::clock::month_layout;

TEST(ClockCalendar, FirstWeekdayAndMonthLengths) {
  struct Case {
    int year, month, weekday, days;
  } cases[] = {
      {1900, 1, 1, 31},  // a Monday
      {1900, 2, 4, 28},  // no leap year: a whole century
      {1900, 3, 4, 31},  // 1 March 1900 was a Thursday
      {2000, 2, 2, 29},  // divisible by 400
      {2015, 2, 0, 28},
      {2016, 2, 1, 29},
      {2016, 3, 2, 31},  // a Tuesday
      {2021, 1, 5, 31},  // a Friday
      {2021, 4, 4, 30},
      {2100, 2, 1, 28},
      {2100, 3, 1, 31},  // a Monday
      {1901, 1, 2, 31},
      {2099, 12, 2, 31},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_weekday(c.year, c.month - 1), c.weekday) << c.year << "-" << c.month;
    EXPECT_EQ(qe::clock::days_in_month(c.year, c.month), c.days) << c.year << "-" << c.month;
  }
  EXPECT_EQ(qe::clock::days_in_month(2021, 0), 0);
  EXPECT_EQ(qe::clock::days_in_month(2021, 13), 0);
}

// The cells as (day, of the shown month) in reading order.
std::vector<int> days(const std::array<DayCell, qe::clock::kCells>& cells, bool this_month) {
  std::vector<int> out;
  for (const DayCell& c : cells)
    if (c.this_month == this_month) out.push_back(c.day);
  return out;
}

TEST(ClockCalendar, MonthLayout) {
  const auto january = month_layout(2021, 1);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(january[i].day, 27 + i);
    EXPECT_FALSE(january[i].this_month);
  }
  EXPECT_EQ(january[5].day, 1);
  EXPECT_TRUE(january[5].this_month);
  EXPECT_EQ(days(january, true).size(), 31u);
  EXPECT_EQ(days(january, false), (std::vector<int>{27, 28, 29, 30, 31, 1, 2, 3, 4, 5, 6}));

  const auto march = month_layout(2016, 3);
  EXPECT_EQ(march[0].day, 28);
  EXPECT_EQ(march[1].day, 29);
  EXPECT_EQ(march[2].day, 1);
  EXPECT_EQ(days(month_layout(2016, 2), true).size(), 29u);
  EXPECT_EQ(days(month_layout(2015, 2), true).size(), 28u);
  EXPECT_EQ(days(month_layout(2100, 2), true).size(), 28u);
  EXPECT_EQ(days(month_layout(2000, 2), true).size(), 29u);
  // 1 March 2100 is a Monday: one leading cell, the last of 28 February.
  EXPECT_EQ(days(month_layout(2100, 3), false).front(), 28);
  EXPECT_EQ(month_layout(2100, 3)[1].day, 1);
  // Cells 7 to 27 always hold days of the month.
  for (int year : {2015, 2016, 2021, 2100})
    for (int month = 1; month <= 12; ++month) {
      const auto cells = month_layout(year, month);
      for (int i = 7; i < 28; ++i) ASSERT_TRUE(cells[i].this_month) << year << "-" << month << " cell " << i;
    }
}

TEST(ClockCalendar, MonthSteps) {
  struct Case {
    int year, month, delta, to_year, to_month;
  } cases[] = {
      {2021, 3, 1, 2021, 4},   {2021, 12, 1, 2022, 1}, {2021, 1, -1, 2020, 12},
      {1900, 2, -1, 1900, 1},  {1900, 1, -1, 1900, 12},  // the year stays at 1900
      {1901, 1, -1, 1900, 12},
  };
  for (const Case& c : cases) {
    int year = c.year, month = c.month;
    qe::clock::step_month(&year, &month, c.delta);
    EXPECT_EQ(year, c.to_year) << c.year << "-" << c.month << " " << c.delta;
    EXPECT_EQ(month, c.to_month) << c.year << "-" << c.month << " " << c.delta;
  }
}

icon_image transparent_icon() {
  icon_image icon = qe::test::make_icon_image();
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) icon_set_pixel(&icon, x, y, 255);
  return icon;
}

// (x, y) with rows counted from the top, as icon_get_pixel counts them from the bottom.
int top_down(const icon_image& icon, int x, int y) { return icon_get_pixel(&icon, x, 31 - y); }
void set_top_down(icon_image& icon, int x, int y, int c) { icon_set_pixel(&icon, x, 31 - y, c); }

TEST(ClockIcon, RotateMovesAPixelAQuarterTurnClockwise) {
  struct Case {
    int x, y;
  } cases[] = {{0, 0}, {5, 2}, {31, 0}, {31, 31}, {16, 3}};
  for (const Case& c : cases) {
    icon_image icon = transparent_icon();
    set_top_down(icon, c.x, c.y, 9);
    icon_rotate(&icon);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        ASSERT_EQ(top_down(icon, x, y), x == 31 - c.y && y == c.x ? 9 : 255) << c.x << "," << c.y << " at " << x << "," << y;
  }
}

TEST(ClockIcon, ComposedAtThreeFromFixtureSlots) {
  icon_image slots[qe::clock::kIconSlots];
  for (icon_image& s : slots) s = transparent_icon();
  // Slot 0: a hand pointing to 12, one column above the centre; other hands stay
  // transparent, so a wrong slot shows.
  for (int y = 4; y < 16; ++y) set_top_down(slots[0], 15, y, 4);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) set_top_down(slots[qe::clock::kDialSlot], x, y, (x + y) % 2 ? 15 : 7);
  // The cap covers the centre, where both hands meet.
  for (int y = 14; y < 18; ++y)
    for (int x = 14; x < 18; ++x) set_top_down(slots[qe::clock::kCapSlot], x, y, 9);

  icon_image composed;
  clock_compose_icon(slots, 15, 0, &composed);

  icon_image expected = slots[qe::clock::kDialSlot];
  for (int y = 4; y < 16; ++y) set_top_down(expected, 31 - y, 15, 4);  // the hour hand turned once: to 3
  for (int y = 14; y < 18; ++y)
    for (int x = 14; x < 18; ++x) set_top_down(expected, x, y, 9);
  for (int y = 4; y < 16; ++y) set_top_down(expected, 15, y, 4);  // the minute hand on top of the cap
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) ASSERT_EQ(top_down(composed, x, y), top_down(expected, x, y)) << x << "," << y;
}

// The hour hand moves a slot every twelve minutes and a quarter turn every three hours.
TEST(ClockIcon, HandsComeFromTheirSlots) {
  icon_image slots[qe::clock::kIconSlots];
  for (icon_image& s : slots) s = transparent_icon();
  // Slot i marks pixel (i, 0) so that the slot and its turn can be read back.
  for (int i = 0; i < qe::clock::kHandSlots; ++i) set_top_down(slots[i], i, 0, 1 + i % 14);
  struct Case {
    int hour, minute;
    int hour_slot, hour_turns, minute_slot, minute_turns;
  } cases[] = {
      {0, 0, 0, 0, 0, 0}, {12, 0, 0, 0, 0, 0}, {15, 0, 0, 1, 0, 0}, {4, 59, 9, 1, 14, 3}, {23, 36, 13, 3, 6, 2},
  };
  for (const Case& c : cases) {
    icon_image composed;
    clock_compose_icon(slots, c.hour, c.minute, &composed);
    auto turned = [](int x, int y, int turns) {
      for (int t = 0; t < turns; ++t) {
        const int nx = 31 - y;
        y = x;
        x = nx;
      }
      return std::pair<int, int>(x, y);
    };
    const auto [hx, hy] = turned(c.hour_slot, 0, c.hour_turns);
    const auto [mx, my] = turned(c.minute_slot, 0, c.minute_turns);
    EXPECT_EQ(top_down(composed, hx, hy), 1 + c.hour_slot % 14) << c.hour << ":" << c.minute;
    EXPECT_EQ(top_down(composed, mx, my), 1 + c.minute_slot % 14) << c.hour << ":" << c.minute;
  }
}

}  // namespace
