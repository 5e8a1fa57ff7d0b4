// Font sizes from the library's cache beside the same query sent to a server
// as command 68, in the same run: calls per second of each and their ratio.
// The server runs in a child process on a display of its own, with a font
// installation of its own holding one bitmap font ("Fa", 12 pixels).
//
//   bench_server_font_sizes [calls]
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "library/connection/connect.h"
#include "library/core/modules.h"
#include "library/objects/colors.h"
#include "library/transport/api_area.h"
#include "library/transport/commands.h"
#include "library/transport/transport.h"
#include "platform/clock.h"
#include "server/core/main_loop.h"
#include "server/core/server.h"
#include "tests/server/text/qef_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kHeight = 12;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

[[noreturn]] void serve() {
  // The server's banner and messages would mix into the figures.
  std::freopen("/dev/null", "w", stdout);
  std::freopen("/dev/null", "w", stderr);
  static char name[] = "Sarvint9", noinfo[] = "-noinfo";
  static char* args[] = {name, noinfo, nullptr};
  qe::server_main(2, args);
}

// Waits until the server's area is ready, so that connecting never starts a server of its own.
bool server_ready() {
  for (int waited = 0; waited < 5000; waited += 10) {
    if (auto* area = static_cast<api_area*>(qe_shared_memory_open("qeapi"))) {
      api_comm_offsets o{};
      if (area->max_tasks > 0 &&
          qe_calculate_api_communication_offsets(&o, area->max_tasks, area->records, area->event_size,
                                                 area->data_size) > 0 &&
          *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(area) + o.offset[QE_OFS_READY]) != 0) {
        qe_shared_memory_close("qeapi");
        return true;
      }
      qe_shared_memory_close("qeapi");
    }
    usleep(10000);
  }
  return false;
}

int measure(int calls) {
  const int kFont = qe_load_fontW(u"Fa", kHeight, 0);
  int a = 0, b = 0;
  if (kFont < 0 || qe_get_font_size(kHeight, kFont, &a, &b, nullptr) != 0 || b != kHeight) {
    std::fprintf(stderr, "server_font_sizes: the font does not load or command 68 is not answered\n");
    return 1;
  }
  const int width = a;
  auto t0 = Clock::now();
  long sum = 0;
  for (int i = 0; i < calls; ++i) sum += qe_get_font_size(kHeight, kFont, &a, &b, nullptr) + a;
  const double cached_s = seconds_since(t0);
  // The same query as the cache's first call sends it: two reply slots and no metric record.
  t0 = Clock::now();
  for (int i = 0; i < calls; ++i)
    sum += _qe_set_fkt(QE_CMD_get_font_size, 5, intptr_t{kHeight}, intptr_t{kFont}, intptr_t(_qe_server_data(2)),
                       intptr_t(_qe_server_data(3)), intptr_t{0});
  const double sent_s = seconds_since(t0);
  if (sum != long(calls) * width) return 1;
  const double cached = calls / cached_s, sent = calls / sent_s;
  std::printf("server_font_sizes: %d calls each way\n", calls);
  std::printf("  qe_get_font_size (cached)     %14.0f calls per second\n", cached);
  std::printf("  command 68 to the server      %14.0f calls per second\n", sent);
  std::printf("  ratio cached / sent           %14.1f\n", sent > 0 ? cached / sent : 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 20000;
  const std::string display = "fsbench" + std::to_string(getpid());
  setenv("QEDISPLAY", display.c_str(), 1);
  // The server's installation: FONTS/Fa12.qef.
  char root[] = "/tmp/fsbenchXXXXXX";
  if (!mkdtemp(root)) return 1;
  const std::string fonts = std::string(root) + "/FONTS", font = fonts + "/Fa12.qef";
  mkdir(fonts.c_str(), 0700);
  const std::vector<uint8_t> image = qe::test::qef_image(qe::test::small_font());
  if (FILE* f = std::fopen(font.c_str(), "wb")) {
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
  }
  setenv("SARVINT9", root, 1);
  const pid_t server = fork();
  if (server == 0) serve();
  InitAppl();
  qe_set_displayname(display.c_str());
  int rc = 1;
  if (server > 0 && server_ready()) {
    static char program[] = "fontbench";
    static char* args[] = {program, nullptr};
    if (qe_init_appl(1, args) >= 1) {
      rc = measure(calls);
      qe_deinit_appl();
    }
  }
  if (server > 0) {
    int status = 0;
    for (int waited = 0; waited < 3000 && waitpid(server, &status, WNOHANG) == 0; waited += 10) usleep(10000);
    if (waitpid(server, &status, WNOHANG) == 0) {
      kill(server, SIGTERM);
      waitpid(server, &status, 0);
    }
  }
  qe_set_displayname(display.c_str());
  qe_free_shared_memory("qeapi");
  DeinitAppl();
  std::remove(font.c_str());
  rmdir(fonts.c_str());
  rmdir(root);
  return rc;
}
