// The per-process message port: what Windows thread and window messages are to
// the system. Each process owns one datagram socket in the user's runtime
// directory, named from the process id; only processes of the same user can
// reach it. Messages from other users are dropped on receipt all the same.
#pragma once
#include <sys/types.h>

#include <cstdint>

namespace qe::platform {

struct Message {
  uint32_t message = 0;
  uint32_t window = 0;  // target window, 0 for a thread message
  int64_t wparam = 0;
  int64_t lparam = 0;
};

// Opens this process's port (again after a fork); true when it is usable.
bool port_open();
void port_close();
// The port's descriptor for poll(), -1 when closed.
int port_fd();

enum class Post { Sent, Full, NoPort };
// Posts to the port of process `pid`: Full when its queue is full (the
// receiver has messages waiting and will wake), NoPort when it has none.
Post post(pid_t pid, const Message& msg);
// post() == Sent.
bool post_message(pid_t pid, const Message& msg);

// Wakes process `pid` through its bell, an eventfd it handed over with the
// first message it sent this process (and got this process's in return):
// cheaper than a message, and it coalesces. The receiver's waits see a ring
// as the wake-up signal (message 1025, lParam 1). False when this process
// holds no bell of `pid`: post the wake-up instead.
bool ring(pid_t pid);
// Lets `pid`'s bell go: the next wake-up goes as a message, which hands this
// process's bell over again and brings back the one `pid` has now (a task
// that registers may be a new process under an old pid).
void forget_bell(pid_t pid);

enum class Wait { Message, Timeout, Fd, Error };

// Waits at most timeout_ms (-1: no limit) for a message, a ring, or input on
// a watched descriptor. A message (or a ring as one) is taken into *out.
Wait wait_message(Message* out, int timeout_ms);
// The same, with the time counted from `started_us`, a reading of ticks_us()
// the caller has just taken (the clock is not read again for the first wait).
Wait wait_message(Message* out, int timeout_ms, uint64_t started_us);

// Takes a pending message (or ring) without waiting.
bool peek_message(Message* out);

// Removes the pending messages numbered `message`; the others are kept, now
// behind any that arrive meanwhile. A ring is left alone. The count removed.
int drop_messages(uint32_t message);

// True when a message, a ring, or input on a watched descriptor waits;
// nothing is taken. For brief spins before a wait that would sleep.
bool message_waiting();

// Further descriptors that end a wait when readable (the X11 connection).
void watch_fd(int fd);
void unwatch_fd(int fd);

}  // namespace qe::platform
