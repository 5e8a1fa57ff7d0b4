// Fuzz harness of the WebSocket frame reader (libFuzzer, -DQE_FUZZ=ON): the
// input is what a browser sends on its connection; frames are read from a
// socket pair until none is left whole, answers are drained. Run with
//   build-fuzz/tests/fuzz/ws_frame_fuzz -max_total_time=60 build-fuzz/ws_corpus
// The corpus directory is seeded with frames of every kind on the first run.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "server/web/web_clients.h"
#include "server/web/web_output.h"
#include "server/web/websocket.h"

namespace {

void write(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string masked(uint8_t first, const std::string& payload) {
  std::string f(1, static_cast<char>(first));
  f += static_cast<char>(0x80 | payload.size());
  f += std::string("\x01\x02\x03\x04", 4);
  for (size_t i = 0; i < payload.size(); ++i) f += static_cast<char>(payload[i] ^ (i % 4 + 1));
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string corpus = QE_BINARY_DIR "/ws_corpus";
  mkdir(corpus.c_str(), 0700);
  write(corpus + "/text", masked(0x81, "OK=17") + masked(0x81, "Mouse=1,2"));
  write(corpus + "/ping", masked(0x89, "x") + masked(0x8A, ""));
  write(corpus + "/close", masked(0x88, "\x03\xe8"));
  write(corpus + "/long", std::string("\x82\x7e\x01\x00", 4) + std::string(256, 'b'));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  int buffer = 1 << 20;
  setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
  setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  send(pair[1], data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  qe::append_web_client(pair[0], 0x0100007F);
  qe::current_connection() = pair[0];
  for (int i = 0; i < 1000; ++i) {
    int opcode = 0;
    qe::ws_read_frame(opcode);
    if (opcode == qe::kWsGone || opcode == qe::kWsIncomplete) break;
    char drain[4096];
    while (recv(pair[1], drain, sizeof drain, MSG_DONTWAIT) > 0) {
    }
  }
  if (qe::find_web_client(pair[0])) {
    qe::current_connection() = pair[0];
    qe::httpd_close_client(pair[0]);
  } else if (qe::current_connection() == pair[0]) {
    close(pair[0]);
  }
  qe::current_connection() = -1;
  qe::close_lingering();  // a connection whose close frame had not gone out yet
  close(pair[1]);
  return 0;
}
