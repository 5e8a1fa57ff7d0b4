// The web display's tests: an installation with a web directory, and one
// browser request over a real loopback connection.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "library/core/signals.h"
#include "library/images/bitmap.h"
#include "server/web/http.h"
#include "server/objects/language_tables.h"
#include "server/web/web_state.h"
#include "server/win32/display_open.h"
#include "tests/support/fixtures.h"

namespace qe::test {

// A copy of the fixture installation (WebVisu/index.htm with every marker,
// WebVisu/WhiteList.txt), named by SARVINT9 while it lives.
class WebInstallation {
 public:
  WebInstallation() {
    std::filesystem::copy(fixture("server/web/fixtures"), dir_.path(), std::filesystem::copy_options::recursive);
    setenv("SARVINT9", dir_.path().c_str(), 1);
    web_state() = WebState{};
    reset_language_tables();
    // The page shows the display's size: a display of 1024 x 768.
    screen_state().width_1 = 1023;
    screen_state().height_1 = 767;
  }
  ~WebInstallation() {
    unsetenv("SARVINT9");
    web_state() = WebState{};
    reset_language_tables();
  }
  std::string path(const std::string& relative) const { return dir_.file(relative); }
  std::string web(const std::string& relative) const { return dir_.file("WebVisu/" + relative); }
  void white_list(const std::string& text) const { write_file(web("WhiteList.txt"), text); }

 private:
  TempDir dir_;
};

struct Answer {
  int result = -100;
  std::string text;  // everything the browser received
};

// A loopback listener, and a browser connecting from `from`.
class Loopback {
 public:
  Loopback() {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listen(listener_, 8);
  }
  ~Loopback() { close(listener_); }
  int port() const { return port_; }

  // Sends `request` (nothing but a closed write side when empty), runs the
  // handshake on the accepted end and collects what comes back.
  Answer exchange(const std::string& request, const char* from = "127.0.0.1") {
    Answer out;
    int browser = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    inet_pton(AF_INET, from, &own.sin_addr);
    bind(browser, reinterpret_cast<sockaddr*>(&own), sizeof own);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port_));
    if (connect(browser, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return out;
    int served = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    size_t sent = 0;
    while (sent < request.size()) {
      ssize_t n = send(browser, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    if (request.empty()) shutdown(browser, SHUT_WR);
    out.result = httpd_handshake(served);
    // The web server loop closes every connection but an opened WebSocket.
    close(served);
    out.text = read_until_closed(browser);
    close(browser);
    return out;
  }

 private:
  static std::string read_until_closed(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
    return text;
  }

  int listener_ = -1;
  int port_ = 0;
};

inline std::string text_of(const std::string& path) {
  std::vector<unsigned char> b = read_file(path);
  return std::string(b.begin(), b.end());
}

inline std::string body_of(const std::string& answer) {
  size_t at = answer.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

}  // namespace qe::test

namespace qe::test {

// A browser on a real TCP connection: its first request, then WebSocket frames.
class Browser {
 public:
  // `receive_buffer`: a small one makes a browser that does not read fill up soon.
  explicit Browser(int port, const char* from = "127.0.0.1", int receive_buffer = 0) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receive_buffer) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in own{};
    own.sin_family = AF_INET;
    inet_pton(AF_INET, from, &own.sin_addr);
    bind(fd_, reinterpret_cast<sockaddr*>(&own), sizeof own);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~Browser() { close(fd_); }
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  bool connected() const { return connected_; }
  int fd() const { return fd_; }
  bool send_bytes(const std::string& b) { return ::send(fd_, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size()); }

  // The answer to a request up to its empty line (a WebSocket's), or until the
  // server closes the connection (a file's).
  std::string request(const std::string& text, int timeout_ms = 10000) {
    send_bytes(text);
    std::string got;
    char c;
    while (got.find("\r\n\r\n") == std::string::npos || got.rfind("HTTP/1.1 101", 0) != 0) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, timeout_ms) <= 0 || recv(fd_, &c, 1, 0) != 1) break;
      got += c;
    }
    return got;
  }
  bool upgrade(const std::string& path = "/") {
    return request("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n")
               .rfind("HTTP/1.1 101", 0) == 0;
  }

  // A masked frame as a browser sends it.
  static std::string frame(uint8_t first, const std::string& payload) {
    std::string f(1, static_cast<char>(first));
    f += static_cast<char>(0x80 | payload.size());
    const char key[4] = {5, 6, 7, 8};
    f.append(key, 4);
    for (size_t i = 0; i < payload.size(); ++i) f += static_cast<char>(payload[i] ^ key[i % 4]);
    return f;
  }

  // The next frame from the server: its opcode and payload; opcode -1 when
  // none came within the time, -2 when the connection ended.
  std::pair<int, std::string> next_frame(int timeout_ms = 10000) {
    uint8_t head[2];
    if (!read_exact(head, 2, timeout_ms)) return {ended_ ? -2 : -1, {}};
    uint64_t n = head[1] & 0x7F;
    if (n == 126 || n == 127) {
      uint8_t ext[8];
      size_t k = n == 126 ? 2 : 8;
      if (!read_exact(ext, k, timeout_ms)) return {-2, {}};
      n = 0;
      for (size_t i = 0; i < k; ++i) n = n << 8 | ext[i];
    }
    std::string payload(n, '\0');
    if (n && !read_exact(payload.data(), n, timeout_ms)) return {-2, {}};
    return {head[0] & 0x0F, payload};
  }
  // The next text frame's command after its number: `V"/>` for the greeting.
  std::string next_command(int timeout_ms = 10000) {
    auto [op, text] = next_frame(timeout_ms);
    if (op != 1) return op == -1 ? "(none)" : "(closed)";
    size_t a = text.find(" A=\"");
    return a == std::string::npos ? text : text.substr(a + 4);
  }
  // The next frame that is no text or picture (the display being drawn).
  std::pair<int, std::string> next_control_frame(int timeout_ms = 10000) {
    const uint32_t end = qe_get_ticks() + uint32_t(timeout_ms);
    for (;;) {
      const int32_t left = int32_t(end - qe_get_ticks());
      if (left <= 0) return {-1, {}};
      auto f = next_frame(left);
      if (f.first != 1 && f.first != 2) return f;
    }
  }
  // The next command that is not part of drawing the display (pictures,
  // create, refresh, background, stack, cursor), within `timeout_ms` in all.
  std::string next_non_drawing_command(int timeout_ms = 10000) {
    const uint32_t end = qe_get_ticks() + uint32_t(timeout_ms);
    for (;;) {
      const int32_t left = int32_t(end - qe_get_ticks());
      if (left <= 0) return "(none)";
      auto [op, text] = next_frame(left);
      if (op == 2) continue;
      if (op != 1) return op == -1 ? "(none)" : "(closed)";
      size_t a = text.find(" A=\"");
      std::string command = a == std::string::npos ? text : text.substr(a + 4);
      static const char* const kDrawing[] = {"create\"", "refresh\"", "background\"", "stack\"", "cursor\""};
      bool drawing = false;
      for (const char* k : kDrawing) drawing = drawing || command.rfind(k, 0) == 0;
      if (!drawing) return command;
    }
  }

 private:
  bool read_exact(void* out, size_t n, int timeout_ms) {
    auto* b = static_cast<char*>(out);
    size_t got = 0;
    while (got < n) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, timeout_ms) <= 0) return false;
      ssize_t r = recv(fd_, b + got, n - got, 0);
      if (r <= 0) {
        ended_ = true;
        return false;
      }
      got += static_cast<size_t>(r);
    }
    return true;
  }
  int fd_ = -1;
  bool connected_ = false;
  bool ended_ = false;
};

// The port a server started with "-httpd=127.0.0.1:0" reports in its output
// (`output` gives it); 0 when none within 5 s.
template <typename Output>
int listening_port(Output output) {
  const std::string tag = "WebSocket: listening on 127.0.0.1:";
  for (int waited = 0; waited < 5000; waited += 10) {
    std::string out = output();
    size_t at = out.find(tag);
    if (at != std::string::npos && out.find('\n', at) != std::string::npos) return std::atoi(out.c_str() + at + tag.size());
    usleep(10000);
  }
  return 0;
}

}  // namespace qe::test

namespace qe::test {

// A command (after its number) with the picture that came before it.
struct SentCommand {
  std::string text;
  std::string picture;  // the binary frame before it; empty when none
};

// Commands with their pictures, answering each, until `done` or none comes
// for `quiet_ms`.
template <typename Done>
std::vector<SentCommand> read_commands(Browser& b, Done done, int quiet_ms = 5000) {
  std::vector<SentCommand> out;
  std::string picture;
  for (int i = 0; i < 2000; ++i) {
    auto [op, text] = b.next_frame(quiet_ms);
    if (op == 2) {
      picture = text;
      continue;
    }
    if (op != 1) break;
    const size_t a = text.find(" A=\"");
    if (text.rfind("<cmd=\"", 0) != 0 || a == std::string::npos) break;
    b.send_bytes(Browser::frame(0x81, "OK=" + text.substr(6, text.find('"', 6) - 6)));
    out.push_back({text.substr(a + 4), picture});
    picture.clear();
    if (done(out.back())) break;
  }
  return out;
}

// The sent rows (columns) each taken one stands for, from a "%ld:%ld;" list.
inline std::vector<int> expanded(const std::string& list, int sent) {
  std::vector<int> out;
  size_t at = 0;
  for (int i = 0; i < sent; ++i) {
    int n = 1;
    if (at < list.size() && std::atoi(list.c_str() + at) == i) {
      n = std::atoi(list.c_str() + list.find(':', at) + 1);
      at = list.find(';', at) + 1;
    }
    out.insert(out.end(), size_t(n), i);
  }
  return out;
}

inline std::string text_attribute(const std::string& text, const std::string& name) {
  const size_t at = text.find(" " + name + "=\"");
  if (at == std::string::npos) return {};
  const size_t from = at + name.size() + 3;
  return text.substr(from, text.find('"', from) - from);
}

// The index-th number of an attribute; -1 when it is missing.
inline int attribute(const std::string& text, const std::string& name, int index) {
  const size_t at = text.find(" " + name + "=\"");
  if (at == std::string::npos) return -1;
  size_t p = at + name.size() + 3;
  for (int i = 0; i < index; ++i) p = text.find(',', p) + 1;
  return std::atoi(text.c_str() + p);
}

// Pixels of a sent PNG, its merged rows and columns spread again by the
// command's Y and X lists, that differ from a 24-bit BMP screen copy of
// w x h; -1 when either cannot be read or the sizes differ.
inline int pixels_differing_from_copy(const SentCommand& c, const std::string& bmp, int w, int h) {
  image_buffer img{};
  if (qe_read_png(c.picture.data(), long(c.picture.size()), &img) != 1) return -1;
  const std::vector<int> rows = expanded(text_attribute(c.text, "Y"), img.height);
  const std::vector<int> columns = expanded(text_attribute(c.text, "X"), img.width);
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(bmp[at]) | uint8_t(bmp[at + 1]) << 8 | uint8_t(bmp[at + 2]) << 16 | uint32_t(uint8_t(bmp[at + 3])) << 24);
  };
  const size_t offset = bmp.size() > 54 ? u32(10) : 0, stride = (size_t(w) * 3 + 3) / 4 * 4;
  int differing = -1;
  if (int(rows.size()) == h && int(columns.size()) == w && bmp.size() > 54 && int(u32(18)) == w && int(u32(22)) == h &&
      bmp.size() >= offset + stride * size_t(h)) {
    differing = 0;
    const int step = img.bit_count / 8;
    for (int y = 0; y < h; ++y) {
      const uint8_t* sent = img.rows[img.top_down ? rows[size_t(y)] : img.height - 1 - rows[size_t(y)]];
      const auto* copied = reinterpret_cast<const uint8_t*>(bmp.data() + offset + stride * size_t(h - 1 - y));
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = sent + size_t(columns[size_t(x)]) * size_t(step);
        const uint8_t* q = copied + size_t(x) * 3;
        differing += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
      }
    }
  }
  qe_read_png(nullptr, 0, &img);
  return differing;
}

}  // namespace qe::test
