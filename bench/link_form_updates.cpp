// Text updates on a visible form: a client sets a text object's text, a
// different one each time so that every update travels, through QeLinkC and
// a real QeLinkS on loopback, beside the same client on that Sarvint9
// directly, in the same run. Each round is a batch of updates behind which
// one answered call waits; the figure is updates per second, with the median
// and p99 of that answered call (an object's size) beside it.
//
//   bench_link_form_updates [updates per round]
#include <signal.h>

#include <cstring>
#include <string>

#include "bench/link_bench.h"
#include "library/objects/objects.h"
#include "library/objects/windows.h"
#include "library/resources/resources.h"
#include "tools/demo/private_session.h"

namespace {

using namespace qe::bench_link;

constexpr int kRounds = 10;
constexpr int kWarmUp = 50;
constexpr int kAnsweredPerRound = 200;
constexpr int kTextObject = 7;

int g_tree = -1;
long g_update = 0;

// The form: a window with one text object, drawn, made on first use.
int form() {
  if (g_tree >= 0) return g_tree;
  qe_rs_creatA("formupdates");
  g_tree = qe_obj_insert(-1, 13, 0, -1, 0, -1, -1);
  qe_obj_insert(g_tree, 1, 0, kTextObject, 0, -1, -1);
  qe_form_draw(g_tree);
  return g_tree;
}

void object_size() {
  int x = 0, y = 0, w = 0, h = 0;
  qe_get_obj_size(form(), kTextObject, &x, &y, &w, &h);
}

void update_text() {
  const std::u16string text = u"value " + [] {
    std::u16string n;
    for (char c : std::to_string(++g_update)) n += char16_t(c);
    return n;
  }();
  qe_set_text_unformatedW(form(), kTextObject, text.c_str(), -1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::strcmp(argv[1], "--client") == 0)
    return client(kAnsweredPerRound, std::atoi(argv[3]), std::atoi(argv[4]), kWarmUp, std::max(1, std::atoi(argv[2])),
                  object_size, update_text);
  signal(SIGPIPE, SIG_IGN);
  const int updates = argc >= 2 ? std::max(100, std::atoi(argv[1])) : 5000;
  qe::demo::PrivateSession& session = qe::demo::PrivateSession::begin("formupdates");
  if (!session.start_server()) {
    std::fprintf(stderr, "link_form_updates: can't start Sarvint9 for display \"%s\"\n", session.display().c_str());
    return 1;
  }
  char dir_template[] = "/tmp/link_form_updates.XXXXXX";
  const std::string dir = mkdtemp(dir_template) ? dir_template : "/tmp";
  const std::string link_display = "lfu" + std::to_string(getpid());
  long port = 0;
  const pid_t linkc = start_linkc_session(dir, link_display, &port);
  if (linkc > 0) session.adopt(linkc);
  const pid_t links = linkc <= 0 ? -1
                                 : spawn_logged({sibling_program("QeLinkS"), "-host=127.0.0.1",
                                                 "-port=" + std::to_string(port), "-user=u", "-password=right"},
                                                dir + "/qelinks.log", {{"QEDISPLAY", session.display()}});
  if (links > 0) session.adopt(links);
  int rc = 0;
  if (links <= 0 ||
      !within_30s([&] { return slurp(dir + "/qelinkc.log").find("Response time: ") != std::string::npos; })) {
    std::fprintf(stderr, "link_form_updates: the link did not start:\n%s%s", slurp(dir + "/qelinkc.log").c_str(),
                 slurp(dir + "/qelinks.log").c_str());
    rc = 1;
  }
  // "--client <updates> <go> <report>": the client times kAnsweredPerRound
  // answered calls and `updates` updates per round.
  Side direct, linked;
  if (rc == 0 && (!start_client(&direct, session.display(), updates) || !start_client(&linked, link_display, updates)))
    rc = 1;
  for (int r = 0; r < kRounds && rc == 0; ++r)
    if (!run_round(&direct, kAnsweredPerRound) || !run_round(&linked, kAnsweredPerRound)) rc = 1;
  stop_client(&direct);
  stop_client(&linked);
  if (rc == 0) {
    std::printf("link_form_updates: %d rounds of %d text updates each side (\"queued\": updates per second)\n",
                kRounds, updates);
    report_side("Sarvint9 directly", direct, updates, kRounds);
    report_side("QeLinkC + QeLinkS on loopback", linked, updates, kRounds);
    const double d = direct.queued_s, l = linked.queued_s;
    std::printf("  update time link / Sarvint9: %.1f\n", d > 0 ? l / d : 0);
  } else {
    std::fprintf(stderr, "link_form_updates: a client failed; QeLinkC's log:\n%s\nQeLinkS's log:\n%s",
                 slurp(dir + "/qelinkc.log").c_str(), slurp(dir + "/qelinks.log").c_str());
  }
  for (pid_t p : {links, linkc})
    if (p > 0) kill(p, SIGTERM), waitpid(p, nullptr, 0);
  std::filesystem::remove_all(dir);
  session.end();
  return rc;
}
