// An answered call that does no work at the display station (qe_is_task,
// command 220, answered by QeLinkS's dispatcher itself) from a client of
// QeLinkC through a real QeLinkS on loopback to a real Sarvint9, beside the
// screen-size query (command 62) straight to that Sarvint9, in the same run:
// median and p99 of both, and the rate of queued calls (command 153 with -1)
// each way. One client process serves each side; the rounds take turns so
// that both sides see the same machine.
//
//   bench_link_pair [calls per round]
#include <cstring>

#include "bench/link_pair_setup.h"
#include "library/transport/transport.h"

namespace {

using namespace qe::bench_link;

constexpr int kRounds = 10;
constexpr int kWarmUp = 200;
constexpr int kQueuedPerRound = 5000;
constexpr int32_t kGetScreenSize = 62;
constexpr int32_t kChangeLanguage = 153;
constexpr int32_t kIsTask = 220;

void get_screen_size() { _qe_set_fkt(kGetScreenSize, 2, intptr_t{_qe_server_data(0)}, intptr_t{_qe_server_data(1)}); }
// The command itself: the library's qe_is_task looks at the local table only.
void is_task() { _qe_set_fkt(kIsTask, 1, intptr_t{getpid()}); }
void queue_one() { _qe_set_fkt(kChangeLanguage, 1, intptr_t{-1}); }

void report(const char* what, const Side& s) { report_side(what, s, kQueuedPerRound, kRounds); }

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 6 && std::strcmp(argv[1], "--client") == 0)
    return client(std::max(1, std::atoi(argv[2])), std::atoi(argv[3]), std::atoi(argv[4]), kWarmUp, kQueuedPerRound,
                  std::strcmp(argv[5], "station") == 0 ? is_task : get_screen_size, queue_one);
  signal(SIGPIPE, SIG_IGN);
  const int calls = argc >= 2 ? std::max(100, std::atoi(argv[1])) : 2000;
  LinkedPair pair("link_pair", "lpr");
  int rc = pair.start() ? 0 : 1;
  Side direct, linked;
  if (rc == 0 && (!start_client(&direct, pair.direct_display(), calls, {"direct"}) ||
                  !start_client(&linked, pair.linked_display(), calls, {"station"})))
    rc = 1;
  for (int r = 0; r < kRounds && rc == 0; ++r)
    if (!run_round(&direct, calls) || !run_round(&linked, calls)) rc = 1;
  stop_client(&direct);
  stop_client(&linked);
  if (rc == 0) {
    std::printf("link_pair: %d rounds of %d answered calls and %d queued calls each side\n", kRounds, calls,
                kQueuedPerRound);
    report("screen size (62), Sarvint9", direct);
    report("qe_is_task (220), QeLinkC + QeLinkS", linked);
    const Figures d = figures(direct.us), l = figures(linked.us);
    std::printf("  ratio link / Sarvint9: median %.1f, p99 %.1f\n", d.median_us > 0 ? l.median_us / d.median_us : 0,
                d.p99_us > 0 ? l.p99_us / d.p99_us : 0);
  } else {
    pair.report_failed_client();
  }
  return rc;
}
