// The web display's speed beside the system's own in the same run: frames per
// second from ws_send_frame to a browser on loopback TCP, beside plain send of
// the same bytes on the same kind of socket; and one httpd_poll pass with 30
// idle browsers, beside one poll over the same descriptors.
//
//   bench_server_web [frames of 60 bytes]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "server/web/web_clients.h"
#include "server/web/web_server.h"
#include "server/web/web_state.h"
#include "server/web/websocket.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Pair {
  int served = -1;
  int browser = -1;
};

Pair tcp_pair() {
  int l = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(l, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(l, reinterpret_cast<sockaddr*>(&a), &len);
  listen(l, 1);
  Pair p;
  p.browser = socket(AF_INET, SOCK_STREAM, 0);
  connect(p.browser, reinterpret_cast<sockaddr*>(&a), sizeof a);
  p.served = accept(l, nullptr, nullptr);
  close(l);
  int one = 1;
  setsockopt(p.served, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return p;
}

// Frames per second: `send_one` sends one frame of `payload` bytes, a reader
// drains the browser end until all have arrived.
template <typename Send>
double frames_per_second(int frames, size_t bytes_per_frame, Send send_one) {
  Pair p = tcp_pair();
  std::atomic<bool> done{false};
  size_t expected = static_cast<size_t>(frames) * bytes_per_frame;
  std::thread reader([&] {
    std::vector<char> buf(1 << 16);
    size_t got = 0;
    while (got < expected) {
      ssize_t n = recv(p.browser, buf.data(), buf.size(), 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    done = true;
  });
  auto start = Clock::now();
  for (int i = 0; i < frames; ++i) send_one(p.served);
  reader.join();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  close(p.served);
  close(p.browser);
  return frames / seconds;
}

void compare_frames(const char* what, int frames, size_t payload_size, int opcode) {
  std::string payload(payload_size, 'x');
  std::string frame = qe::websocket_frame(opcode, payload_size) + payload;
  qe::web_state().output_bound = SIZE_MAX;  // this browser reads as fast as it can
  double ours = frames_per_second(frames, frame.size(), [&](int fd) {
    qe::current_connection() = fd;
    if (qe::web_clients().empty()) qe::append_web_client(fd, 0x0100007F);
    qe::web_clients().front().fd = fd;
    qe::ws_send_frame(opcode, payload.data(), payload.size());
    // What the socket has not taken yet goes before the next frame.
    while (!qe::web_clients().empty() && qe::web_clients().front().output.waiting()) qe::flush_web_clients();
  });
  qe::web_clients().clear();
  qe::current_connection() = -1;
  double plain = frames_per_second(frames, frame.size(), [&](int fd) {
    size_t sent = 0;
    while (sent < frame.size()) sent += static_cast<size_t>(send(fd, frame.data() + sent, frame.size() - sent, 0));
  });
  std::printf("%-28s ws_send_frame %10.0f frames/s   send %10.0f frames/s   ratio %.2f\n", what, ours, plain,
              ours / plain);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void compare_poll(int browsers, int passes) {
  std::vector<Pair> pairs;
  qe::web_state().display_on = true;
  for (int i = 0; i < browsers; ++i) {
    pairs.push_back(tcp_pair());
    qe::append_web_client(pairs.back().served, 0x0100007F).ready = 1;
  }
  std::vector<double> ours, plain;
  std::vector<pollfd> set;
  for (const Pair& p : pairs) set.push_back(pollfd{p.served, POLLIN, 0});
  for (int i = 0; i < passes; ++i) {
    auto t0 = Clock::now();
    qe::httpd_poll();
    auto t1 = Clock::now();
    poll(set.data(), set.size(), 0);
    auto t2 = Clock::now();
    ours.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    plain.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
  }
  double a = median(ours), b = median(plain);
  std::printf("%d idle browsers               httpd_poll %8.2f us      poll %8.2f us      ratio %.2f\n", browsers, a,
              b, a / b);
  qe::web_clients().clear();
  for (const Pair& p : pairs) {
    close(p.served);
    close(p.browser);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::atoi(argv[1]) : 200000;
  compare_frames("60-byte text frames", frames, 60, qe::kWsText);
  compare_frames("100,000-byte binary frames", std::max(frames / 100, 100), 100000, qe::kWsBinary);
  compare_poll(30, 20000);
  return 0;
}
