// Fuzz harness of a browser's first request (libFuzzer, -DQE_FUZZ=ON): the
// input is the request; it goes through the path decoder and the header
// reader, and is answered on a socket pair from a copy of the test
// installation, start page and white list included. Run with
//   build-fuzz/tests/fuzz/http_request_fuzz -max_total_time=60 build-fuzz/http_corpus
// The corpus directory is seeded with typical requests on the first run.
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "server/web/http.h"
#include "server/web/web_state.h"

namespace {

int g_pair[2] = {-1, -1};

void write(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

void drain(int fd) {
  char buf[65536];
  while (recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string install = "/tmp/qe_http_fuzz_" + std::to_string(getpid());
  std::filesystem::copy(QE_TEST_SOURCE_DIR "/server/web/fixtures", install, std::filesystem::copy_options::recursive);
  setenv("SARVINT9", install.c_str(), 1);
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pair);

  std::string corpus = QE_BINARY_DIR "/http_corpus";
  mkdir(corpus.c_str(), 0700);
  const char* seeds[] = {
      "GET / HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nAccept-Language: de-DE,de;q=0.9\r\n\r\n",
      "GET /index.html HTTP/1.1\r\n\r\n",
      "GET /?DeDovu&Password=x HTTP/1.1\r\n\r\n",
      "GET /%41bc.css HTTP/1.1\r\n\r\n",
      "GET /a/../b%4x HTTP/1.1\r\n\r\n",
      "GET /x?DeDovu HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nOrigin: http://127.0.0.1:8080\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Protocol: chat\r\n\r\n",
  };
  int i = 0;
  for (const char* s : seeds) write(corpus + "/seed_" + std::to_string(i++), s);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view request(reinterpret_cast<const char*>(data), size);
  qe::web_state() = qe::WebState{};
  qe::httpd_parse_get(request);
  qe::HttpRequest r = qe::parse_http_request(request);
  qe::origin_allowed(r);
  qe::httpd_answer_request(g_pair[0], request);
  drain(g_pair[1]);
  return 0;
}
