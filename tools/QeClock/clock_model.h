// What the clock computes without the server: the calendar's days and the
// task icon composed from hand images.
#pragma once
#include <array>

#include "library/images/icon.h"

namespace qe::clock {

// Gregorian leap years: every fourth year, but not whole centuries unless divisible by 400.
bool is_leap_year(int year);
// Days of month 1..12 of the year; 0 for another month.
int days_in_month(int year, int month);

// One month back (delta -1) or forward (+1); the year does not go below 1900.
void step_month(int* year, int* month, int delta);

struct DayCell {
  int day;          // the number the cell shows
  bool this_month;  // a day of the shown month (selectable), else of a neighbour month
};
constexpr int kCells = 42;
// The 42 cells of a month in reading order: the previous month's last days, the
// month's days, then the next month's first days.
std::array<DayCell, kCells> month_layout(int year, int month);

// Icons 1 to 17 of the form: fifteen hand images (slot i at 6 i degrees), the dial
// and the centre cap.
constexpr int kHandSlots = 15, kDialSlot = 15, kCapSlot = 16, kIconSlots = 17;

}  // namespace qe::clock

// Weekday (0 Sunday .. 6 Saturday) of the first day of month n + 1 of the year.
int first_weekday(int year, int n);

// One clockwise quarter turn: with rows counted from the top, (x, y) goes to (31 - y, x).
void icon_rotate(icon_image* icon);
// Every pixel of `source`, turned `turns` quarter turns, that is not transparent
// replaces the pixel of `target` at its place.
void icon_overlay(icon_image* target, const icon_image& source, int turns);
// The task icon for hour:minute from the 17 slots: the dial, the hour hand, the
// centre cap and the minute hand on top.
void clock_compose_icon(const icon_image slots[qe::clock::kIconSlots], int hour, int minute, icon_image* out);
