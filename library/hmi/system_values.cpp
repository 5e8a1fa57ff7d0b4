// System values: names "System.<group>.<section>.<item>" computed on every
// read from the clock, the tick count and the memory status.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "library/core/signals.h"
#include "library/hmi/hmi_internal.h"

namespace qe::hmi {

namespace {

char g_months[12][32] = {"January", "February", "March",     "April",   "May",      "June",
                         "July",    "August",   "September", "October", "November", "December"};
char g_days[7][32] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

struct Now {
  int year, month, day, hours, minutes, seconds;
};

Now now() {
  Now n{};
  qe_time(&n.year, &n.month, &n.day, &n.hours, &n.minutes, &n.seconds);
  return n;
}

// Sunday = 0.
int weekday(int y, int m, int d) {
  static const int t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + t[(m - 1) % 12] + d) % 7;
}

// Consumes `piece` at the front of *rest.
bool take(const char** rest, const char* piece) {
  size_t n = std::strlen(piece);
  if (std::strncmp(*rest, piece, n) != 0) return false;
  *rest += n;
  return true;
}

struct Output {
  char* text;
  void* value;
  void put(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, 1000, format, args);
    va_end(args);
  }
  void byte(int v) {
    if (value) *static_cast<uint8_t*>(value) = static_cast<uint8_t>(v);
  }
  void int32(int32_t v) {
    if (value) std::memcpy(value, &v, 4);
  }
  void int64(int64_t v) {
    if (value) std::memcpy(value, &v, 8);
  }
};

void time_group(const char* item, Output& out) {
  Now n = now();
  long h = n.hours, m = n.minutes, s = n.seconds;
  long h12 = h < 12 ? h : h - 12;
  // The clock face shows 12, not 0, at noon and midnight.
  long face = h12 == 0 ? 12 : h12;
  const char* ampm = h < 12 ? "am" : "pm";
  const char* rest = item;
  if (take(&rest, "Formated 12 hours.")) {
    if (!std::strcmp(rest, "am or pm")) out.put("%s", ampm);
    else if (!std::strcmp(rest, "hh:mm")) out.put("%ld:%02ld", h, m);
    else if (!std::strcmp(rest, "hh:mm:ss")) out.put("%ld:%02ld:%02ld", h, m, s);
    else if (!std::strcmp(rest, "hh:mm am/pm")) out.put("%ld:%02ld %s", face, m, ampm);
    else if (!std::strcmp(rest, "hh:mm:ss am/pm")) out.put("%ld:%02ld:%02ld %s", face, m, s, ampm);
  } else if (take(&rest, "Formated 24 hours.")) {
    if (!std::strcmp(rest, "hh:mm")) out.put("%ld:%02ld", h, m);
    else if (!std::strcmp(rest, "hh:mm:ss")) out.put("%ld:%02ld:%02ld", h, m, s);
  } else if (take(&rest, "Numerical.")) {
    if (!std::strcmp(rest, "12 Hours")) out.byte(static_cast<int>(h12));
    else if (!std::strcmp(rest, "24 Hours")) out.byte(static_cast<int>(h));
    else if (!std::strcmp(rest, "Minutes")) out.byte(static_cast<int>(m));
    else if (!std::strcmp(rest, "Seconds")) out.byte(static_cast<int>(s));
    else if (!std::strcmp(rest, "am or pm")) out.byte(h < 12 ? 0 : 1);
  }
}

void localized_group(const char* item, Output& out) {
  const char* rest = item;
  if (take(&rest, "Date.")) {
    int i = 3;
    if (!std::strcmp(rest, "yyyy mm dd")) i = 0;
    else if (!std::strcmp(rest, "yyyy mmm dd") || !std::strcmp(rest, "yyyy Mon dd")) i = 1;
    else if (!std::strcmp(rest, "yyyy Month dd")) i = 2;
    hmi_date_text(out.text, date_format(i + 2), 0);
  } else if (take(&rest, "Time.")) {
    hmi_time_text(out.text, rest);
  } else if (!std::strcmp(rest, "Language")) {
    out.put("%s", language_tables().directory);
  }
}

void date_group(const char* item, Output& out) {
  Now n = now();
  long y = n.year, mo = n.month, d = n.day;
  const char* month = g_months[(mo - 1 + 12) % 12];
  const char* rest = item;
  if (take(&rest, "Formated.")) {
    if (!std::strcmp(rest, "Year")) {
      out.put("%ld", y);
    } else if (!std::strcmp(rest, "dd mm yyyy")) {
      out.put("%ld.%02ld.%ld", d, mo, y);
    } else if (!std::strcmp(rest, "yyyy/mm/dd")) {
      out.put("%ld/%02ld/%02ld", y, mo, d);
    } else if (!std::strcmp(rest, "yyyy-mm-dd")) {
      out.put("%ld-%02ld-%02ld", y, mo, d);
    } else if (!std::strcmp(rest, "mmm dd, yyyy") || !std::strcmp(rest, "Mon dd, yyyy")) {
      std::string shortname = month;
      if (shortname.size() > 4) shortname = shortname.substr(0, 3) + ".";
      out.put("%s %02ld, %ld", shortname.c_str(), d, y);
    } else if (!std::strcmp(rest, "Month dd, yyyy")) {
      out.put("%s %02ld, %ld", month, d, y);
    }
  } else if (take(&rest, "Numerical.")) {
    if (!std::strcmp(rest, "Day")) out.int32(static_cast<int32_t>(d));
    else if (!std::strcmp(rest, "Month")) out.int32(static_cast<int32_t>(mo));
    else if (!std::strcmp(rest, "Year")) out.int32(static_cast<int32_t>(y));
  } else if (take(&rest, "String.")) {
    if (!std::strcmp(rest, "Day")) out.put("%s", g_days[weekday(n.year, n.month, n.day)]);
    else if (!std::strcmp(rest, "Month")) out.put("%s", month);
  }
}

void ticks_group(const char* item, Output& out) {
  uint32_t ms = qe_get_ticks();
  const char* rest = item;
  if (take(&rest, "Formated.hh:mm:ss")) {
    long s = static_cast<long>(ms / 1000);
    char base[64];
    std::snprintf(base, sizeof base, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    if (!std::strcmp(rest, ".0")) out.put("%s.%01ld", base, static_cast<long>(ms % 1000 / 100));
    else if (!std::strcmp(rest, ".00")) out.put("%s.%02ld", base, static_cast<long>(ms % 1000 / 10));
    else if (!std::strcmp(rest, ".000")) out.put("%s.%03ld", base, static_cast<long>(ms % 1000));
    else out.put("%s", base);
  } else if (take(&rest, "Numerical.")) {
    if (!std::strcmp(rest, "Milliseconds")) out.int32(static_cast<int32_t>(ms));
    else if (!std::strcmp(rest, "Seconds")) out.int32(static_cast<int32_t>(ms / 1000 % 60));
  }
}

void memory_group(const char* item, Output& out) {
  long total_page = 0, free_page = 0, total_phys = 0, free_phys = 0;
  int used = mfree(&total_page, &free_page, &total_phys, &free_phys);
  const char* rest = item;
  if (take(&rest, "Percent.")) {
    if (!std::strcmp(rest, "Used")) out.byte(used);
    else if (!std::strcmp(rest, "Free")) out.byte(100 - used);
    return;
  }
  // KB multiplied by 1000, 1 or 1/1000.
  int64_t num = 1, den = 1;
  if (take(&rest, "Bytes.")) num = 1000;
  else if (take(&rest, "KBytes.")) num = 1;
  else if (take(&rest, "MBytes.")) den = 1000;
  else return;
  int64_t kb;
  if (!std::strcmp(rest, "Free")) kb = free_phys;
  else if (!std::strcmp(rest, "Used")) kb = int64_t{total_phys} - free_phys;
  else if (!std::strcmp(rest, "Total")) kb = total_phys;
  else if (!std::strcmp(rest, "Swapped")) kb = int64_t{free_phys} + total_page - total_phys - free_page;
  else return;
  out.int64(kb * num / den);
}

}  // namespace


}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API char (*hmi_month_names(void))[32] { return g_months; }
QE_API char (*hmi_day_names(void))[32] { return g_days; }

QE_API int hmi_system_value(const data_node* record, char* text1000, void* value8) {
  if (!record || !record->name) return 0;
  const char* rest = record->name;
  if (!take(&rest, "System.")) return 0;
  static char scratch[1000];
  Output out{text1000 ? text1000 : scratch, value8};
  out.text[0] = 0;
  if (take(&rest, "Time.")) time_group(rest, out);
  else if (take(&rest, "Localized.")) localized_group(rest, out);
  else if (take(&rest, "Date.")) date_group(rest, out);
  else if (take(&rest, "System ticks.")) ticks_group(rest, out);
  else if (take(&rest, "Memory.")) memory_group(rest, out);
  else return 0;  // "Battery", "Frequency", "CPU" and all others
  return 1;
}

}  // extern "C"
