#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "library/core/signals.h"
#include "library/trace/trace.h"
#include "link/frames/link_log.h"
#include "link/objectserver/linkc_session.h"

namespace qe::link {

void linkc_log(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
  link_log("QeLinkC(%d): %s\n", int(getpid()), text);
  qe_write_protoA("%s", text);
}

std::string linkc_session_log_text(int in, int year, int month, int day, int hours, int minutes) {
  char text[80];
  std::snprintf(text, sizeof text, "logged %s at %04ld/%02ld/%02ld %02ld:%02ld", in ? "in" : "out", long(year),
                long(month), long(day), long(hours), long(minutes));
  return text;
}

void linkc_session_log(int in) {
  int year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0;
  qe_time(&year, &month, &day, &hours, &minutes, &seconds);
  linkc_log("%s", linkc_session_log_text(in, year, month, day, hours, minutes).c_str());
  if (!in) link_log("%s\n", std::string(60, '*').c_str());
}

void linkc_socket_error(const char* message, int error) {
  char detail[300];
  const char* text = error ? std::strerror(error) : nullptr;
  if (text && *text) {
    std::snprintf(detail, sizeof detail, "%ld, %s", long(error), text);
    size_t n = std::strlen(detail);
    while (n && (detail[n - 1] == '\n' || detail[n - 1] == '\r')) detail[--n] = 0;
  } else {
    std::snprintf(detail, sizeof detail, "%ld", long(error));
  }
  link_log("QeLinkC: %s, %s\n", message, detail);
  qe_write_protoA("%s, %s", message, detail);
}

}  // namespace qe::link
