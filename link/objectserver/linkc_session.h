// QeLinkC's session at run time: the raw send, the waits and polls on the
// link, the log lines and the end of a session.
#pragma once

#include <cstdint>
#include <string>

namespace qe::link {

// Session end codes: the reason in the upper 16 bits, bit 0 when the link
// can no longer carry the farewell.
inline constexpr int kReasonSelect = 0x80000;
inline constexpr int kReasonIdle = 0x90000;
inline constexpr int kReasonRawSend = 0xf0000;
inline constexpr int kReasonDeinit = 0x50000;
inline constexpr int kIdleLimitMs = 30000;

struct LinkcSession {
  bool network = true;
  bool started = false;  // set-up done: shutdown has a session to end
  bool shutting_down = false;
  int32_t deinit_pending = 0;  // the request executor's deferred end
  bool remote_file_mode = false;
  int listen_socket = -1;
  uint32_t last_activity_ms = 0;
};
LinkcSession& linkc_session();

// Ends the session (returns only in the deferred case, or while a test keeps
// the process running).
void linkc_shutdown(int code);
// Ends the process (a failed modem set-up).
void linkc_end_process(int code);
// Sends all n bytes on a socket; the count sent, or -1 when nothing went.
long linkc_send_all(int socket, const void* data, long n);
// One raw write to the link: the socket, or fifo 2 of the serial link (-1).
long linkc_send_raw(int handle, const void* data, long n);

// Waits n ms (bit 31: the low 28 bits count 4 ms units) for link input or a
// client's wake-up; 1 when something came, else 0.
int linkc_message_loop(int32_t n);
// A positive number when link input waits, else -1.
long linkc_poll_link(int socket);
// Signal 257 as SIGTERM ends the next wait like the message does.
void linkc_watch_termination();

void linkc_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "logged in" / "logged out" with the local date and time.
void linkc_session_log(int in);
std::string linkc_session_log_text(int in, int year, int month, int day, int hours, int minutes);
// "QeLinkC: <message>, <errno>, <text>".
void linkc_socket_error(const char* message, int error);
// Detaches every shared module of the process.
void linkc_release_modules();

}  // namespace qe::link
