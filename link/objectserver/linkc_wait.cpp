// QeLinkC's waits and polls on the link: one wait of the message port with
// the link socket watched beside the port.
#include <poll.h>
#include <signal.h>
#include <sched.h>

#include <cerrno>
#include <cstdlib>

#include "library/core/fifo.h"
#include "library/core/signals.h"
#include "library/trace/trace.h"
#include "link/objectserver/linkc_frames.h"
#include "link/objectserver/linkc_session.h"
#include "platform/message_port.h"
#include "server/core/api_area_server.h"
#include "server/core/main_loop.h"

namespace qe::link {
namespace {

constexpr uint32_t kAnswerMessage = 10000;
constexpr int kTickMs = 1;

volatile sig_atomic_t g_terminated = 0;

// 1 readable, 0 nothing, -1 failed (the session is being shut down).
int poll_socket(int socket, int timeout_ms) {
  pollfd p{socket, POLLIN, 0};
  const int r = ::poll(&p, 1, timeout_ms);
  if (r < 0 && errno != EINTR) {
    linkc_log("select() failed, connection closed");
    linkc_shutdown(kReasonSelect);
    return -1;
  }
  return r > 0 ? 1 : 0;
}

// Signal 257 ends the session's process with code 1; what it made is released first.
[[noreturn]] void end_by_kill() {
  linkc_release_modules();
  std::exit(1);
}

void watch_once(int socket) {
  static int watched = -1;
  if (watched == socket) return;
  if (watched >= 0) platform::unwatch_fd(watched);
  platform::watch_fd(socket);
  watched = socket;
}

// Clients wake the session only while it says it sleeps: the word is set,
// then the fifos are looked at once more.
platform::Wait sleep_briefly(platform::Message* m) {
  ServerArea& a = server_area();
  int32_t* asleep = a.attached() ? a.asleep_word() : nullptr;
  if (asleep) {
    __atomic_store_n(asleep, 1, __ATOMIC_SEQ_CST);
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
    if (requests_waiting()) {
      __atomic_store_n(asleep, 0, __ATOMIC_SEQ_CST);
      return platform::Wait::Fd;
    }
  }
  const platform::Wait w = platform::wait_message(m, kTickMs);
  if (asleep) __atomic_store_n(asleep, 0, __ATOMIC_SEQ_CST);
  return w;
}

int remote_file_wait(int socket, uint32_t n) {
  const uint32_t start = qe_get_ticks();
  do {
    const int r = poll_socket(socket, 1);
    if (r != 0) return r > 0;
    if (requests_waiting()) return 1;
    sched_yield();
  } while (qe_get_ticks() - start < n);
  return 0;
}

}  // namespace

void linkc_watch_termination() {
  struct sigaction sa {};
  sa.sa_handler = [](int) { g_terminated = 1; };
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
}

int linkc_message_loop(int32_t n) {
  if (n < 0) n = int32_t((uint32_t(n) & 0x0FFFFFFF) * 4 / 10 * 10);
  if (g_terminated) end_by_kill();
  const int socket = linkc().socket;
  if (socket < 0) {
    tsleep(uint32_t(n) / 10);
    return 0;
  }
  if (linkc_session().remote_file_mode) return remote_file_wait(socket, uint32_t(n));
  if (poll_socket(socket, 0) != 0) return 1;
  watch_once(socket);
  const uint32_t start = qe_get_ticks();
  do {
    platform::Message m;
    const platform::Wait w = sleep_briefly(&m);
    if (g_terminated) end_by_kill();
    if (w == platform::Wait::Timeout) return 0;
    if (w == platform::Wait::Fd) return 1;
    if (w == platform::Wait::Error) continue;
    if (m.message == kAnswerMessage) return 1;
    if (m.message == QE_MSG_SIGNAL) {
      qe_write_protoA("GetMessage() = WM_USER");
      if (m.lparam == QE_SIG_KILL) end_by_kill();
      if (m.lparam == QE_SIG_WAKE) return 1;
      if (m.lparam == 0) continue;
      return 1;
    }
    return poll_socket(socket, 0) > 0;
  } while (qe_get_ticks() - start < uint32_t(n));
  return 0;
}

long linkc_poll_link(int socket) {
  LinkcLink& l = linkc();
  LinkcSession& s = linkc_session();
  if (l.comm) {
    const long used = fifo_used_bounded(comm_fifo1(l.comm), kCommFifo1Capacity);
    if (used > 0) {
      s.last_activity_ms = qe_get_ticks();
      return used;
    }
  }
  if (socket == -1) return -1;
  const int r = poll_socket(socket, 0);
  const uint32_t now = qe_get_ticks();
  if (r > 0) {
    s.last_activity_ms = now;
    return l.largest_transfer;
  }
  // The latest of a readable poll, a received byte and a sent frame.
  uint32_t idle = now - s.last_activity_ms;
  for (uint32_t t : {l.last_input_ms, l.last_sent_ms, l.last_write_ms})
    if (t && now - t < idle) idle = now - t;
  if (r == 0 && s.network && idle > uint32_t(kIdleLimitMs)) linkc_shutdown(kReasonIdle);
  return -1;
}

}  // namespace qe::link
