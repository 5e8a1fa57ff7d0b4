// The station's log: API protocol lines, debug printing and the status
// window's message list; failed socket calls; the user's answers to a
// connection attempt.
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "library/core/signals.h"
#include "library/events/events.h"
#include "library/objects/texts.h"
#include "library/trace/trace.h"
#include "link/frames/link_log.h"
#include "link/station/links_frames.h"
#include "link/station/links_options.h"
#include "link/station/links_station.h"
#include "link/station/links_status.h"
#include "platform/process.h"

namespace qe::link {
namespace {

constexpr size_t kLogBuffer = 20000;
constexpr uint32_t kQuietAfterAttemptMs = 2000;
constexpr int kEventClose = -8;
constexpr int kWaitEnded = 254;  // the status window's callback: closed or cancelled

bool is_marker(char c) { return c == '\f' || c == char(0x9D); }

}  // namespace

void links_log(const char* format, ...) {
  static char line[kLogBuffer];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  char* first = is_marker(line[0]) ? line + 1 : line;
  *first = char(std::toupper(uint8_t(*first)));
  qe_write_protoA("%s", line);
  if (links_options().debug) {
    std::printf("QeLinkS(%d): %s\n", int(platform::current_process_id()), line);
    std::fflush(stdout);
  }
  links_log_line(line);
}

void links_log_line(const char* text) {
  LinksStation& s = links_station();
  if (s.trace_printing || s.kill_pending || s.idle_timer) return;
  const long cs = long(qe_get_ticks() - s.start_ms) / 10;
  const long h = cs / 360000, m = cs / 6000 % 60, sec = cs / 100 % 60, hundredths = cs % 100;
  char stamp[64];
  if (h > 0)
    std::snprintf(stamp, sizeof stamp, "%ld:%02ld:%02ld.%02ld", h, m, sec, hundredths);
  else
    std::snprintf(stamp, sizeof stamp, "%ld:%02ld.%02ld", m, sec, hundredths);
  s.messages.push_back(std::string(stamp) + ": " + text);
  links_status_log_line(s.messages.back());
}

void links_report_error(const char* name, int error, const char* text) {
  char prefix[8] = {};
  qe_make_text_ctrlA(prefix, 1, 0, 0, 0);
  const size_t n = std::strlen(name);
  const char* call_marks = n > 0 && name[n - 1] == ')' ? "" : "()";
  std::string why = std::to_string(error);
  const char* system = text ? text : std::strerror(error);
  if (system && std::strncmp(system, "Unknown error", 13) != 0) why += std::string(", ") + system;
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
  if (error == ECONNREFUSED) links_station().end_text = kTextRefused;
  links_log("%s%s%s failed, errno = %s", prefix, name, call_marks, why.c_str());
}

int links_poll_user() {
  if (qe_get_ticks() - links_station().attempt_ms < kQuietAfterAttemptMs) return -1;
  if (links().own_index <= 0) return -1;
  const int event = qe_check_event();
  return event == kEventClose || event == kWaitEnded ? -2 : event;
}

}  // namespace qe::link
