// The table of browser connections and the current connection that the
// reading and writing steps act on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qe {

// Browser connections (pending, clients and the deferred one) held at most.
inline constexpr size_t kMaxWebConnections = 32;

// web_client: one browser connection after its handshake.
struct WebClient {
  int fd = -1;
  std::string peer;            // "%d.%d.%d.%d"
  uint32_t last_activity = 0;  // ms ticks
  int32_t ready = 0;           // receives broadcast commands and pictures
  // Bytes of frames read but not yet taken, and since when the first of them
  // waits for the rest of its frame (0: nothing waits).
  std::vector<uint8_t> input;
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

// The protocol prefix: the current connection's peer address text.
std::string ws_log_prefix();

}  // namespace qe
