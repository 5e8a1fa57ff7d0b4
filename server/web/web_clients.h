// The table of browser connections and the current connection that the
// reading and writing steps act on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "web_output.h"

namespace qe {

// Browser connections (pending, clients, the deferred one and those whose last
// bytes are going out) held at most.
inline constexpr size_t kMaxWebConnections = 32;

// State flags: a browser is connected; a browser is being sent the display.
inline constexpr int kFlagBrowserConnected = 278;
inline constexpr int kFlagBrowserRedraw = 277;

// web_client: one browser connection after its handshake.
struct WebClient {
  int fd = -1;
  std::string peer;            // "%d.%d.%d.%d"
  uint32_t address = 0;        // the peer, first octet lowest
  uint32_t last_activity = 0;  // ms ticks
  int32_t ready = 0;           // receives broadcast commands and pictures
  // The last frame the browser sent (its handshake until the first one).
  uint32_t last_heard = 0;
  bool heard = false;
  Outbox output;  // frames the connection has not taken yet
  // Bytes of frames read but not yet taken, and since when the first of them
  // waits for the rest of its frame (0: nothing waits).
  std::vector<uint8_t> input;
  size_t input_taken = 0;  // the front of `input` already taken as frames
  uint32_t waiting_since = 0;
};

std::vector<WebClient>& web_clients();
WebClient* find_web_client(int fd);
// Appends a record for a handshaken connection.
WebClient& append_web_client(int fd, uint32_t peer_address);

// The connection reads and writes act on; -1 when none.
int& current_connection();

// Removes every record of `fd`; closes it when it is the current connection.
// A session instance ends with its browser.
void httpd_close_client(int fd);
// The same without ending the instance (a browser refused by it). What is
// queued for the connection still goes out before it closes. True when a
// record was removed.
bool drop_web_client(int fd);
// Writes what waits for every browser; a connection that failed is closed.
void flush_web_clients();

// The protocol prefix: the current connection's peer address text.
std::string ws_log_prefix();

}  // namespace qe
