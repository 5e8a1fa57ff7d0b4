// What a browser connection has not taken yet, written without waiting, and
// connections that end once their last bytes have gone out. A browser that
// does not read never stops the server's thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qe {

// Bytes queued for a connection; the first `sent` of them are written.
struct Outbox {
  std::string bytes;
  size_t sent = 0;
  size_t waiting() const { return bytes.size() - sent; }
  void add(const void* data, size_t n);
};

// Bytes written to `fd` that its peer has not taken yet (what the kernel holds).
size_t unsent_in_kernel(int fd);

enum class Flushed { kAll, kWaiting, kFailed };
// Writes what the connection takes now.
[[nodiscard]] Flushed flush_outbox(int fd, Outbox& out);

// A connection whose last bytes are still going out before it closes. It is
// closed once the peer has them all: a close while the kernel still holds
// some would reset the connection and lose them.
struct Lingering {
  int fd = -1;
  uint32_t address = 0;  // the peer, first octet lowest
  bool answer = false;   // an HTTP answer: its exchange is not over yet
  uint32_t since = 0;    // ms ticks
  bool shut = false;     // everything is written and the end announced
  Outbox out;
};
std::vector<Lingering>& lingering_connections();

// Ends `fd` once `out` has reached the peer (at once when nothing waits).
void linger_then_close(int fd, Outbox out, uint32_t address, bool answer);
// Writes what waits, drops what comes in; closes what is done, failed, or
// older than `limit_ms`.
void serve_lingering(uint32_t now, uint32_t limit_ms);
void close_lingering();

// Closes `fd` after dropping its unread input: a close with input left unread
// resets the connection.
void close_connection(int fd);

}  // namespace qe
