// An answered call that does no work at the display station (qe_is_task,
// command 220, answered by QeLinkS's dispatcher itself) from a client of
// QeLinkC through a real QeLinkS on loopback to a real Sarvint9, beside the
// screen-size query (command 62) straight to that Sarvint9, in the same run:
// median and p99 of both, and the rate of queued calls (command 153 with -1)
// each way. One client process serves each side; the rounds take turns so
// that both sides see the same machine.
//
//   bench_link_pair [calls per round]
#include <signal.h>

#include <cstring>

#include "bench/link_bench.h"
#include "library/transport/transport.h"
#include "tools/demo/private_session.h"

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
  qe::demo::PrivateSession& session = qe::demo::PrivateSession::begin("linkpair");
  if (!session.start_server()) {
    std::fprintf(stderr, "link_pair: can't start Sarvint9 for display \"%s\"\n", session.display().c_str());
    return 1;
  }
  char dir_template[] = "/tmp/link_pair.XXXXXX";
  const std::string dir = mkdtemp(dir_template) ? dir_template : "/tmp";
  const std::string link_display = "lpr" + std::to_string(getpid());
  long port = 0;
  const pid_t linkc = start_linkc_session(dir, link_display, &port);
  if (linkc > 0) session.adopt(linkc);
  const pid_t links = linkc <= 0 ? -1
                                 : spawn_logged({sibling_program("QeLinkS"), "-host=127.0.0.1",
                                                 "-port=" + std::to_string(port), "-user=u", "-password=right"},
                                                dir + "/qelinks.log", {{"QEDISPLAY", session.display()}});
  if (links > 0) session.adopt(links);
  int rc = 0;
  // Clients register once the probe of the link is through.
  if (links <= 0 ||
      !within_30s([&] { return slurp(dir + "/qelinkc.log").find("Response time: ") != std::string::npos; })) {
    std::fprintf(stderr, "link_pair: the link did not start:\n%s%s", slurp(dir + "/qelinkc.log").c_str(),
                 slurp(dir + "/qelinks.log").c_str());
    rc = 1;
  }
  Side direct, linked;
  if (rc == 0 && (!start_client(&direct, session.display(), calls, {"direct"}) ||
                  !start_client(&linked, link_display, calls, {"station"})))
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
    std::fprintf(stderr, "link_pair: a client failed; QeLinkC's log:\n%s\nQeLinkS's log:\n%s",
                 slurp(dir + "/qelinkc.log").c_str(), slurp(dir + "/qelinks.log").c_str());
  }
  for (pid_t p : {links, linkc})
    if (p > 0) kill(p, SIGTERM), waitpid(p, nullptr, 0);
  std::filesystem::remove_all(dir);
  session.end();
  return rc;
}
