// QeComm's side of a Hayes modem: commands written byte by byte, answer
// lines read with generous pauses (modems are slow to speak), the hang-up,
// and the small helpers around them.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/core/fifo.h"
#include "link/serial/comm_engine.h"
#include "link/serial/comm_program.h"

namespace qe::link {
namespace {

constexpr int kPauseMs = 512;
constexpr int kAnswerPassMs = 1000;
constexpr int kDryMs = 100;
constexpr char kDefaultHangUp[] = "~~~+++~~~ATH0";

bool next_waiting(CommEngine& e, unsigned char* c) { return comm_read_timeout(e, c, 1, 0) == 1; }

}  // namespace

int comm_modem_command(CommEngine& e, const char* text) {
  if (!text) text = "";
  if (text[0] == '"')
    std::printf("QeComm: Modem command:  %s\n", text);
  else
    std::printf("QeComm: Modem command:  \"%s\"\n", text);
  std::fflush(stdout);
  const char* p = text[0] == '"' ? text + 1 : text;
  int written = 0;
  for (; *p; ++p) {
    if (*p == '"' && p[1] == 0) break;
    if (*p == '~') {
      e.port->sleep_ms(kPauseMs);
      continue;
    }
    if (e.port->write(p, 1) != 1) {
      std::printf("QeComm: error while writing '%s'\n", text);
      std::fflush(stdout);
      return -1;
    }
    ++written;
  }
  const char cr = 13;
  if (e.port->write(&cr, 1) != 1) {
    std::printf("QeComm: error while writing '%s'\n", text);
    std::fflush(stdout);
    return -1;
  }
  return written;
}

int comm_modem_answer(CommEngine& e, char* buffer, int32_t link_pid, int limit_ms) {
  const uint32_t start = e.port->now_ms();
  const uint32_t limit = uint32_t(std::abs(limit_ms));
  int len = 0;        // kept in the buffer
  long seen = 0;      // characters of the line, dropped ones included
  unsigned char last = 0;
  buffer[0] = 0;
  for (;;) {
    if (limit_ms != 0 && e.port->now_ms() - start > limit) return -1;
    if (comm_check_alive(e, link_pid) == -1 || comm_stop_requested(e)) return -1;
    e.port->sleep_ms(kAnswerPassMs);
    bool rested = false;
    for (;;) {
      unsigned char c;
      if (!next_waiting(e, &c)) {
        if (rested || seen == 0) break;
        rested = true;
        e.port->sleep_ms(kDryMs);
        continue;
      }
      rested = false;
      if (seen < 2 && (c == 13 || c == 10)) continue;
      const bool complete = c == 10 && last == 13 && seen >= 3;
      ++seen;
      last = c;
      // A line longer than the buffer keeps its first part only.
      if (len < kCommAnswerMax) {
        buffer[len++] = char(c);
        buffer[len] = 0;
      }
      if (!complete) continue;
      if (limit_ms < 0 && !std::strstr(buffer, "OK")) {
        // Not the line waited for: the next one is appended.
        seen = 2;
        continue;
      }
      char* cr = std::strrchr(buffer, 13);
      if (cr) *cr = 0;
      std::printf("QeComm: Message from modem: \"%s\"\n", buffer);
      std::fflush(stdout);
      return 1;
    }
  }
}

void comm_hang_up(CommEngine& e, const char* command) {
  comm_set_state(e, kCommHangingUp);
  comm_modem_command(e, command && *command ? command : kDefaultHangUp);
}

int32_t comm_check_alive(CommEngine& e, int32_t pid) {
  if (pid == -1) {
    comm_deliver(e, nullptr, 0);
    return pid;
  }
  return comm_link_alive(e) ? pid : -1;
}

const char* comm_error_text() {
  static char text[1000];
  const int error = errno;
  if (error)
    std::snprintf(text, sizeof text, "%ld, %s", long(error), std::strerror(error));
  else
    std::snprintf(text, sizeof text, "%ld", long(error));
  return text;
}

void comm_poll(CommEngine& e, int wait, int limit) {
  if (wait >= 0) {
    e.port->sleep_ms(std::max(2, wait / 10) * 10);
    return;
  }
  if (e.port->waiting() <= 0) e.port->sleep_ms(20);
  const uint32_t start = e.port->now_ms();
  while (e.port->waiting() > 0 && e.port->now_ms() - start < 20) {
    if (limit > 0 && long(comm_queued(e)) >= limit) break;
    if (comm_pump(e) < 0) break;
  }
}

}  // namespace qe::link
