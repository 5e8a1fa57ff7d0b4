// Headless Chromium driven through its DevTools pipe (fd 3 in, fd 4 out, one
// JSON message ended by NUL each way), for tests that need a real browser.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qe::test {

inline std::string chromium_binary() {
  // The browser itself: Debian's launcher script would add flags of its own.
  for (const char* p : {"/usr/lib/chromium/chromium", "/usr/bin/chromium", "/usr/bin/chromium-browser", "/usr/bin/google-chrome"})
    if (access(p, X_OK) == 0) return p;
  return {};
}

// A JSON text literal of `s`.
inline std::string json_quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// The text of the first "key":"…" in `json` (escapes undone; \u only below 0x80).
inline std::string json_text(const std::string& json, const std::string& key) {
  const std::string head = "\"" + key + "\":\"";
  size_t at = json.find(head);
  if (at == std::string::npos) return {};
  std::string out;
  for (at += head.size(); at < json.size() && json[at] != '"'; ++at) {
    if (json[at] != '\\' || at + 1 >= json.size()) {
      out += json[at];
      continue;
    }
    const char e = json[++at];
    switch (e) {
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'u':
        out += char(std::strtol(json.substr(at + 1, 4).c_str(), nullptr, 16));
        at += 4;
        break;
      default: out += e; break;
    }
  }
  return out;
}

inline std::string base64_decoded(const std::string& in) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (char c : in) {
    int v;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    else if (c >= '0' && c <= '9') v = c - '0' + 52;
    else if (c == '+') v = 62;
    else if (c == '/') v = 63;
    else continue;
    acc = acc << 6 | uint32_t(v);
    if ((bits += 6) >= 8) {
      bits -= 8;
      out += char(acc >> bits & 0xFF);
    }
  }
  return out;
}

class CdpBrowser {
 public:
  // Starts the browser with its own profile in `profile_dir`; ok() tells.
  explicit CdpBrowser(const std::string& profile_dir, int width = 800, int height = 600) {
    const std::string binary = chromium_binary();
    if (binary.empty()) return;
    int to_child[2], from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0) return;
    if (pipe2(from_child, O_CLOEXEC) != 0) return;
    std::vector<std::string> args = {binary,
                                     "--headless",
                                     "--no-sandbox",
                                     "--disable-gpu",
                                     "--remote-debugging-pipe",
                                     "--user-data-dir=" + profile_dir,
                                     "--force-device-scale-factor=1",
                                     "--force-color-profile=srgb",
                                     "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                                     "--hide-scrollbars",
                                     "--no-first-run",
                                     "--no-default-browser-check",
                                     "--disable-extensions",
                                     "--disable-background-networking",
                                     "--disable-renderer-backgrounding",
                                     "--disable-background-timer-throttling",
                                     "--disable-dev-shm-usage",
                                     "--mute-audio",
                                     "about:blank"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // Out of the way first: either end may already be 3 or 4.
      const int in = fcntl(to_child[0], F_DUPFD, 10), out = fcntl(from_child[1], F_DUPFD, 10);
      dup2(in, 3);
      dup2(out, 4);
      const int null = ::open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    write_ = to_child[1];
    read_ = from_child[0];
    if (pid_ < 0) return;
  }
  ~CdpBrowser() {
    if (write_ >= 0) close(write_);
    if (read_ >= 0) close(read_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  CdpBrowser(const CdpBrowser&) = delete;
  CdpBrowser& operator=(const CdpBrowser&) = delete;

  bool ok() const { return pid_ > 0; }

  // Sends a method call (to the attached page when `page`) and returns its
  // answer; empty when the browser ended or gave none within `bound_s`.
  std::string call(const std::string& method, const std::string& params = "{}", bool page = true, int bound_s = 30) {
    const int id = ++next_id_;
    std::string msg = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params;
    if (page && !session_.empty()) msg += ",\"sessionId\":\"" + session_ + "\"";
    msg += "}";
    msg.push_back('\0');
    for (size_t at = 0; at < msg.size();) {
      const ssize_t n = ::write(write_, msg.data() + at, msg.size() - at);
      if (n <= 0) return {};
      at += size_t(n);
    }
    const std::string head = "{\"id\":" + std::to_string(id) + ",";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(bound_s);
    for (;;) {
      for (size_t nul; (nul = buffer_.find('\0')) != std::string::npos;) {
        std::string one = buffer_.substr(0, nul);
        buffer_.erase(0, nul + 1);
        if (one.rfind(head, 0) == 0) return one;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return {};
      pollfd p{read_, POLLIN, 0};
      if (poll(&p, 1, int(left.count())) <= 0) continue;
      char buf[65536];
      const ssize_t n = ::read(read_, buf, sizeof buf);
      if (n <= 0) return {};
      buffer_.append(buf, size_t(n));
    }
  }

  // Opens `url` in a new page and attaches to it.
  bool open(const std::string& url) {
    const std::string target = json_text(call("Target.createTarget", "{\"url\":" + json_quoted(url) + "}", false), "targetId");
    if (target.empty()) return false;
    session_ = json_text(call("Target.attachToTarget", "{\"targetId\":\"" + target + "\",\"flatten\":true}", false),
                         "sessionId");
    return !session_.empty();
  }

  // The page's value of a script that yields a text ("" on an exception).
  std::string eval(const std::string& script) {
    const std::string answer =
        call("Runtime.evaluate", "{\"expression\":" + json_quoted(script) + ",\"returnByValue\":true}");
    if (answer.find("\"exceptionDetails\"") != std::string::npos) return {};
    return json_text(answer, "value");
  }

  // PNG bytes of what the page shows in the box.
  std::string screenshot(int x, int y, int w, int h) {
    const std::string clip = "{\"format\":\"png\",\"clip\":{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) +
                             ",\"width\":" + std::to_string(w) + ",\"height\":" + std::to_string(h) + ",\"scale\":1}}";
    return base64_decoded(json_text(call("Page.captureScreenshot", clip), "data"));
  }

  // A press and release of the left button at (x, y), as a user's.
  bool click(int x, int y) {
    const std::string at = ",\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y);
    return !call("Input.dispatchMouseEvent", "{\"type\":\"mouseMoved\"" + at + "}").empty() &&
           !call("Input.dispatchMouseEvent",
                 "{\"type\":\"mousePressed\",\"button\":\"left\",\"buttons\":1,\"clickCount\":1" + at + "}")
                .empty() &&
           !call("Input.dispatchMouseEvent",
                 "{\"type\":\"mouseReleased\",\"button\":\"left\",\"buttons\":0,\"clickCount\":1" + at + "}")
                .empty();
  }

 private:
  pid_t pid_ = -1;
  int write_ = -1, read_ = -1;
  int next_id_ = 0;
  std::string session_;
  std::string buffer_;
};

}  // namespace qe::test
