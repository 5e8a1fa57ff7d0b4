// Dates and times in the current language: its month and day names, its four
// date formats and its clock.
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "library/hmi/hmi_internal.h"

namespace qe::hmi {

namespace {

constexpr size_t kRoom = 1000;
constexpr const char* kIsoFormat = "yyyy-mm-dd";

// Bytes of the first n characters of a UTF-8 text.
size_t utf8_prefix(const std::string& s, size_t n) {
  size_t at = 0;
  for (size_t chars = 0; at < s.size() && chars < n; ++chars) {
    ++at;
    while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
  }
  return at;
}

// UTF-16 units of a UTF-8 text.
size_t utf16_length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) == 0x80) continue;
    n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

std::string shortened(const std::string& name) { return name.substr(0, utf8_prefix(name, 3)) + "."; }

struct tm local_time(int64_t when) {
  time_t t = when == 0 || when == -1 ? time(nullptr) : static_cast<time_t>(when);
  struct tm tm {};
  localtime_r(&t, &tm);
  return tm;
}

int finish(char* output, const std::string& text) {
  if (!output) return 0;
  const size_t n = std::min(text.size(), kRoom - 1);
  std::memcpy(output, text.data(), n);
  output[n] = 0;
  return static_cast<int>(n);
}

}  // namespace

LanguageTables& language_tables() {
  static LanguageTables tables = {{"mm/dd/yyyy", "Mon dd, yyyy", "Month dd, yyyy", "Day, Month dd, yyyy"}, 24, ""};
  return tables;
}

const char* date_format(int code) {
  if (code == 1) return kIsoFormat;
  return code >= 2 && code <= 5 ? language_tables().date_formats[code - 2] : "";
}

int time_text(char* output, const char* format, int64_t when) {
  const struct tm tm = local_time(when);
  long hours = tm.tm_hour;
  const bool twelve = language_tables().clock_hours == 12;
  if (twelve) {
    if (hours > 12) hours -= 12;
    // Midnight shows 12, not 0.
    if (hours == 0) hours = 12;
  }
  char text[64];
  int n = std::snprintf(text, sizeof text, "%ld:%02ld", hours, static_cast<long>(tm.tm_min));
  if (format && std::strstr(format, "ss"))
    n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ":%02ld", static_cast<long>(tm.tm_sec));
  if (twelve) std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%s", tm.tm_hour < 12 ? "am" : "pm");
  return finish(output, text);
}

}  // namespace qe::hmi

using namespace qe::hmi;

extern "C" {

QE_API int hmi_date_text(char* output, const char* format, int64_t time_value) {
  const struct tm tm = local_time(time_value);
  long year = tm.tm_year;
  if (year < 1000) year += 1900;
  const int month = tm.tm_mon;  // 0..11
  const std::string month_name = hmi_month_names()[month];
  const std::string day_name = hmi_day_names()[tm.tm_wday];
  std::string out;
  char number[32];
  for (const char* f = format ? format : ""; *f && out.size() < kRoom;) {
    if (*f == 'y') {
      std::snprintf(number, sizeof number, "%ld", year);
      out += number;
      while (*f == 'y') ++f;
    } else if (*f == 'm') {
      size_t run = 0;
      while (f[run] == 'm') ++run;
      if (run == 1) {
        out += 'm';
      } else if (run == 2) {
        std::snprintf(number, sizeof number, "%02ld", static_cast<long>(month + 1));
        out += number;
      } else {
        out += month_name.size() > 4 ? shortened(month_name) : month_name;
      }
      f += run;
    } else if (*f == 'd') {
      std::snprintf(number, sizeof number, "%ld", static_cast<long>(tm.tm_mday));
      out += number;
      // "dd" is one token: the day is never padded.
      f += f[1] ? 2 : 1;
    } else if (!std::strncmp(f, "Month", 5)) {
      out += month_name;
      f += 5;
    } else if (!std::strncmp(f, "Mon", 3)) {
      out += utf16_length(month_name) > 4 ? shortened(month_name) : month_name;
      f += 3;
    } else if (!std::strncmp(f, "Day", 3)) {
      out += day_name;
      f += 3;
    } else {
      out += *f++;
    }
  }
  return finish(output, out);
}

QE_API int hmi_time_text(char* output, const char* format) { return time_text(output, format, 0); }

}  // extern "C"
