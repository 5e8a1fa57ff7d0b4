#include "link/frames/link_log.h"

#include <cstdarg>
#include <cstdio>

namespace qe::link {
namespace {

bool g_capture = false;
std::string g_taken;
bool g_keep_running = false;

}  // namespace

void link_log(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fputs(line, stdout);
  std::fflush(stdout);
  if (g_capture) g_taken += line;
}

void link_log_capture(bool on) {
  g_capture = on;
  g_taken.clear();
}

std::string link_log_taken() { return g_taken; }

void link_keep_running(bool on) { g_keep_running = on; }
bool link_keeps_running() { return g_keep_running; }

}  // namespace qe::link
