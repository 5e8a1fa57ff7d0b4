// Browsers at the other end of socket pairs, entered in the client table of
// this process, and the frames the web display sends them.
#pragma once
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "server/web/web_clients.h"
#include "server/web/web_pending.h"
#include "server/web/web_pictures.h"
#include "server/web/web_state.h"
#include "server/win32/display_open.h"

namespace qe::test {

struct Frame {
  int opcode = 0;
  std::string payload;
};

// One browser: the server's end is in the client table.
class PeerBrowser {
 public:
  explicit PeerBrowser(bool ready = true) {
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair_);
    append_web_client(pair_[0], 0x0100007F).ready = ready ? 1 : 0;
  }
  ~PeerBrowser() {
    if (find_web_client(pair_[0])) {
      drop_web_client(pair_[0]);
    }
    close(pair_[1]);
  }
  PeerBrowser(const PeerBrowser&) = delete;
  PeerBrowser& operator=(const PeerBrowser&) = delete;
  int served() const { return pair_[0]; }

  // Every whole frame that has arrived (the sends are written at once on a
  // socket pair with room).
  std::vector<Frame> frames() {
    // What did not fit the socket goes out as the other end reads.
    char buf[65536];
    for (bool more = true; more;) {
      flush_web_clients();
      more = false;
      for (ssize_t n; (n = recv(pair_[1], buf, sizeof buf, MSG_DONTWAIT)) > 0; more = true) bytes_.append(buf, size_t(n));
    }
    std::vector<Frame> out;
    size_t at = 0;
    while (bytes_.size() - at >= 2) {
      const auto* b = reinterpret_cast<const uint8_t*>(bytes_.data() + at);
      uint64_t n = b[1] & 0x7F;
      size_t head = 2;
      if (n == 126 || n == 127) {
        const size_t k = n == 126 ? 2 : 8;
        if (bytes_.size() - at < 2 + k) break;
        n = 0;
        for (size_t i = 0; i < k; ++i) n = n << 8 | b[2 + i];
        head += k;
      }
      if (bytes_.size() - at < head + n) break;
      out.push_back({b[0] & 0x0F, bytes_.substr(at + head, n)});
      at += head + n;
    }
    bytes_.erase(0, at);
    return out;
  }
  // The texts of the text frames after their number: `V"/>` for the greeting.
  std::vector<std::string> commands() {
    std::vector<std::string> out;
    for (const Frame& f : frames())
      if (f.opcode == 1) {
        size_t a = f.payload.find(" A=\"");
        out.push_back(a == std::string::npos ? f.payload : f.payload.substr(a + 4));
      }
    return out;
  }

 private:
  int pair_[2] = {-1, -1};
  std::string bytes_;
};

// The web display on, a display of 800 x 600, nothing pending.
class WebDisplayState {
 public:
  WebDisplayState() {
    web_state() = WebState{};
    web_state().display_on = true;
    web_state().clients_present = true;
    screen_state().width_1 = 799;
    screen_state().height_1 = 599;
    discard_pending_commands();
    clear_picture();
  }
  ~WebDisplayState() {
    discard_pending_commands();
    clear_picture();
    web_state() = WebState{};
    current_connection() = -1;
  }
};

}  // namespace qe::test
