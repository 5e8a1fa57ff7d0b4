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

#include "server/web/http.h"
#include "server/web/standin_web.h"
#include "server/web/web_state.h"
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
